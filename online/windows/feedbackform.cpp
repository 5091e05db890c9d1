/*
 * A fixed-size feedback dialog: the user may pick one of two choice panels, writes a message and
 * optionally an e-mail address, and sends them through PostFeedback. The panels are QLabels whose
 * Window colour is their state, the form's Button colour meaning unchosen and Highlight chosen, so
 * setChosen writes that state and hasColour and isChosen read it back. An event filter on the
 * panels, images, memo, address field and send button routes mouse presses to the panel toggles
 * and Escape to closing. Memo1Change records where each edit ended, so limitMemoLength can trim an
 * over-long text inside the inserted part.
 */
#include "online/windows/feedbackform.h"

#include "windowkit/busycursor.h"
#include "windowkit/errorguard.h"
#include "base/identity.h"
#include "windowkit/prompts.h"
#include "base/translate.h"
#include "online/emailcheck.h"
#include "ui_feedbackform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString likeText = QStringLiteral("I like it!");
const QString dislikeText = QStringLiteral("I dislike it!");


// Copies base and changes only pixel size and weight, so every control keeps the family set on the
// form.
QFont sized(const QFont &base, int pixelSize, bool bold = false)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

TFeedbackForm::TFeedbackForm(const FeedbackService &service, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFeedbackForm>())
    , m_service(service)
{
    ui->setupUi(this);
    // Every way of closing frees the window; exec() deletes it when it returns.
    setAttribute(Qt::WA_DeleteOnClose);
    // Replaces the default flags, so only the hints named here apply to the frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QFont formFont = font();
    formFont.setFamily(QStringLiteral("sans-serif"));
    formFont.setPixelSize(11);
    setFont(formFont);
    ui->Panel4->setFont(sized(formFont, 16));
    ui->Panel5->setFont(sized(formFont, 16));
    ui->Label1->setFont(sized(formFont, 16));
    ui->Label2->setFont(sized(formFont, 13, true));
    for (QWidget *control : std::initializer_list<QWidget *>{ui->Memo1, ui->Label3, ui->Edit1})
        control->setFont(sized(formFont, 13));
    ui->BitBtn1->setFont(sized(formFont, 16));
    ui->BitBtn1->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 5px; }"));
    ui->Edit1->setMaxLength(emailMaxLength);

    // Both panels start unchosen, which gives them the Button colour that togglePanel and isChosen
    // compare against.
    setChosen(ui->Panel4, false);
    setChosen(ui->Panel5, false);

    // The images are watched together with their panels, so a click on either one toggles the same
    // choice.
    for (QObject *watched : std::initializer_list<QObject *>{ui->Panel4, ui->Image1, ui->Panel5, ui->Image2, ui->Memo1,
                                                             ui->Edit1, ui->BitBtn1})
        watched->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, Guarded(this, &TFeedbackForm::BitBtn1Click));
    // contentsChange reports the edit before textChanged fires, so limitMemoLength sees the
    // position of the edit that triggered it.
    connect(ui->Memo1->document(), &QTextDocument::contentsChange, this, &TFeedbackForm::Memo1Change);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this, &TFeedbackForm::limitMemoLength);

    // Runs before the shortcut hints are built, so tool tips and accessible names use the
    // translated panel captions.
    FormCreate();

    // The choice panels take no focus, so the keyboard reaches them through shortcuts of their own,
    // named in their tool tips and accessible descriptions.
    const struct {
        QLabel *panel;
        QLabel *otherPanel;
        QKeySequence key;
    } choices[] = {{ui->Panel4, ui->Panel5, QKeySequence(Qt::ALT | Qt::Key_L)},
                   {ui->Panel5, ui->Panel4, QKeySequence(Qt::ALT | Qt::Key_D)}};
    for (const auto &choice : choices) {
        auto *shortcut = new QShortcut(choice.key, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, panel = choice.panel, other = choice.otherPanel] { togglePanel(panel, other); });
        const QString hint = choice.panel->text() + QStringLiteral(" (") + choice.key.toString(QKeySequence::NativeText)
                             + QLatin1Char(')');
        choice.panel->setToolTip(hint);
        choice.panel->setAccessibleName(choice.panel->text());
        choice.panel->setAccessibleDescription(hint);
    }
    ui->Memo1->setAccessibleName(ui->Label2->text());
    ui->Edit1->setAccessibleName(ui->Label3->text());
    ui->Label3->setBuddy(ui->Edit1);

    // The size is fixed before centring because rect() must already have its final dimensions.
    setFixedSize(525, 326);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    ui->Memo1->setFocus();
}

TFeedbackForm::~TFeedbackForm() = default;

void TFeedbackForm::FormCreate()
{
    setWindowTitle(ProductName() + QLatin1Char(' ') + Translate(QStringLiteral("feedback")));
    // Each label's designer text is passed to Translate and replaced by the result.
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3, ui->Panel4, ui->Panel5})
        label->setText(Translate(label->text()));
    ui->BitBtn1->setText(Translate(ui->BitBtn1->text()));
}

bool TFeedbackForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A quick second press arrives as a double click; it is a press all the same.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Returning true consumes the press, so the label gets no further handling of it.
        if (watched == ui->Panel4 || watched == ui->Image1) {
            Image1MouseDown(mouse);
            return true;
        }
        if (watched == ui->Panel5 || watched == ui->Image2) {
            Image2MouseDown(mouse);
            return true;
        }
    }
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ui->Memo1)
            return Memo1KeyDown(key);
        if (watched == ui->Edit1)
            return Edit1KeyPress(key);
        if (watched == ui->BitBtn1)
            return BitBtn1KeyDown(key);
    }
    return QDialog::eventFilter(watched, event);
}

void TFeedbackForm::Image1MouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        togglePanel(ui->Panel4, ui->Panel5);
}

void TFeedbackForm::Image2MouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        togglePanel(ui->Panel5, ui->Panel4);
}

void TFeedbackForm::togglePanel(QLabel *panel, QLabel *otherPanel)
{
    // A chosen panel is unchosen by another click; an unchosen one is chosen, and the other panel
    // is cleared if it was chosen.
    if (hasColour(panel, palette().color(QPalette::Highlight))) {
        setChosen(panel, false);
        return;
    }
    if (hasColour(panel, palette().color(QPalette::Button)))
        setChosen(panel, true);
    if (isChosen(otherPanel))
        setChosen(otherPanel, false);
}

void TFeedbackForm::setChosen(QLabel *panel, bool chosen)
{
    QPalette colours = panel->palette();
    const QPalette &form = palette();
    // The panel's colours come from the form's palette, which is the palette that hasColour and
    // isChosen later compare against.
    colours.setColor(QPalette::Window, form.color(chosen ? QPalette::Highlight : QPalette::Button));
    colours.setColor(QPalette::WindowText, form.color(chosen ? QPalette::HighlightedText : QPalette::WindowText));
    panel->setPalette(colours);
    panel->setFrameShadow(chosen ? QFrame::Sunken : QFrame::Raised);
}

bool TFeedbackForm::hasColour(const QLabel *panel, const QColor &colour) const
{
    return panel->palette().color(QPalette::Window) == colour;
}

bool TFeedbackForm::isChosen(const QLabel *panel) const
{
    // Chosen means any Window colour other than the form's Button colour.
    return !hasColour(panel, palette().color(QPalette::Button));
}

bool TFeedbackForm::Memo1KeyDown(QKeyEvent *event)
{
    // Only Escape is handled; returning false lets every other key reach the control.
    if (event->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}

bool TFeedbackForm::BitBtn1KeyDown(QKeyEvent *event)
{
    return Memo1KeyDown(event);
}

bool TFeedbackForm::Edit1KeyPress(QKeyEvent *event)
{
    return Memo1KeyDown(event);
}

void TFeedbackForm::Memo1Change(int position, int, int charsAdded)
{
    // Only the end of the latest change is kept; a removal adds zero characters, so its end is its
    // position.
    m_lastInsertEnd = position + charsAdded;
}

// QPlainTextEdit has no length limit of its own: whatever an edit adds beyond the limit is cut
// from the end of what it inserted, so typing, pasting and setting the text all stop there.
void TFeedbackForm::limitMemoLength()
{
    QTextDocument *document = ui->Memo1->document();
    const int length = document->characterCount() - 1; // without the final paragraph end
    const int excess = length - memoMaxLength;
    if (excess <= 0)
        return;
    // When the text is two characters over and the last insert ended at 7, end is 7 and start is
    // 5, so the two characters before 7 go. qBound keeps end inside the text and at least excess,
    // so start is never negative.
    const int end = qBound(excess, m_lastInsertEnd, length);
    int start = end - excess;
    // Never leave half of a surrogate pair behind.
    if (start > 0 && document->characterAt(start).isLowSurrogate())
        --start;
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TFeedbackForm::BitBtn1Click()
{
    const QString like = ChoiceText(likeText, ui->Panel4->text());
    const QString dislike = ChoiceText(dislikeText, ui->Panel5->text());
    const QString body = TrimControls(ui->Memo1->toPlainText());
    QString choice;
    // With neither panel chosen, choice stays empty.
    if (isChosen(ui->Panel4))
        choice = like;
    if (isChosen(ui->Panel5))
        choice = dislike;
    const QString feedback = FeedbackText(choice, body);

    // An empty message after TrimControls only refocuses the memo and beeps; nothing is sent.
    if (body.isEmpty()) {
        ui->Memo1->setFocus();
        prompts().beep();
        return;
    }
    const QString address = TrimControls(ui->Edit1->text());
    // An empty address is allowed; a non-empty one must pass IsValidEmail before anything is sent.
    if (!address.isEmpty() && !IsValidEmail(address)) {
        ui->Edit1->setFocus();
        prompts().message(this, QMessageBox::Critical, Translate(QStringLiteral("Failure")),
                          Translate(QStringLiteral("Invalid e-mail address!")));
        return;
    }

    const QStringList lines = FeedbackRequestLines(ProductTitle(), VersionString(), feedback, address);
    bool received = false;
    {
        // The block ends the busy cursor's lifetime before any message box appears.
        BusyCursor busy;
        received = PostFeedback(m_service, lines);
    }

    // The dialog closes only on success; after a failure it stays open with the text intact for
    // another try.
    if (received) {
        prompts().message(this, QMessageBox::Information, Translate(QStringLiteral("Success")),
                          Translate(QStringLiteral("Your feedback is received.")) + QStringLiteral("\r\r") +
                              Translate(QStringLiteral("Thank you!")));
        close();
        return;
    }
    prompts().message(this, QMessageBox::Critical, Translate(QStringLiteral("Failure")),
                      Translate(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) +
                          QStringLiteral("\r\r") + Translate(QStringLiteral("Please try again later.")));
}
