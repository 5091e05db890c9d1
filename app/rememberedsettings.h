#pragma once
// The user's remembered choices: where the last picture came from, the last names given to the
// exports and where the main window stood. Kept per user in an INI file of their own beside the
// update check's settings store.

#include <QByteArray>
#include <QString>
#include <QVariant>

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

    // QWidget::saveGeometry's form; empty before the window has been closed once.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray &geometry);

    QString filePath() const { return m_filePath; }

private:
    QString text(const char *key) const;
    void setValue(const char *key, const QVariant &value);

    QString m_filePath;
};
