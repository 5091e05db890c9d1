#pragma once
// The user's remembered choices: where the last picture came from, the last names given to the
// exports, where the main window stood and whether the overlay's transparency is kept. Kept per
// user in one INI file of their own, <config folder>/KESTRANI/Zentrova.conf, apart from the update
// check's settings store.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class RememberedSettings
{
public:
    // An empty settingsFolder means the user's config folder. Nothing is written before the first
    // change; a file that cannot be written only means the choice is not remembered.
    explicit RememberedSettings(const QString &settingsFolder = {});

    // The folder the open dialogs start in: the one of the picture loaded last.
    QString pictureFolder() const;
    void rememberPicture(const QString &pictureFile);

    // The last file names chosen in the two export dialogs.
    QString imageExportFile() const;
    void setImageExportFile(const QString &fileName);
    QString videoExportFile() const;
    void setVideoExportFile(const QString &fileName);

    // File → "Keep the Overlay's Transparency"; nothing when it was never chosen here.
    std::optional<bool> keepOverlayAlpha() const;
    void setKeepOverlayAlpha(bool keep);

    // QWidget::saveGeometry's form; empty before the window has been closed once.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray &geometry);

    QString filePath() const { return m_filePath; }

private:
    QString text(const char *key) const;
    void setValue(const char *key, const QVariant &value);

    QString m_filePath;
};
