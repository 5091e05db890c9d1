#include "app/startuppictures.h"

#include "app/appform.h"
#include "app/windowcommandline.h"
#include "windowkit/zentrovaapplication.h"

#include <QTimer>

#include <exception>

namespace {

void loadReportingErrors(TAppForm &form, void (TAppForm::*load)(const QString &), const QString &fileName)
{
    try {
        (form.*load)(fileName);
    } catch (const std::exception &error) {
        ZentrovaApplication::showError(QString::fromUtf8(error.what()));
    }
}

} // namespace

void LoadStartupPictures(TAppForm &form, const QStringList &pictures, const QStringList &notLoaded)
{
    if (!notLoaded.isEmpty())
        form.setStatusText(notLoadedText(notLoaded));
    if (pictures.isEmpty())
        return;
    // After the start timer's first preview, not before: the loads then reset the sliders and
    // recompose as they would for a person, and the start timer does not overwrite their result.
    QObject::connect(
        &form, &TAppForm::previewComposed, &form,
        [&form, pictures] {
            QTimer::singleShot(0, &form, [&form, pictures] {
                loadReportingErrors(form, &TAppForm::LoadImage1, pictures.at(0));
                if (pictures.size() > 1)
                    loadReportingErrors(form, &TAppForm::LoadImage2, pictures.at(1));
            });
        },
        Qt::SingleShotConnection);
}
