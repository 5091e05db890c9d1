/*
 * Turns a PictureDamage into the one warning line that names the file, choosing its wording by how
 * many rows were read and from which end.
 */
#include "compositing/picturedamage.h"

#include "base/translate.h"

QString PictureDamageWarning(const QString &fileName, const PictureDamage &damage)
{
    QString what;
    // A negative count only says the file was cut short, and fromBottom is not used in that case.
    // A count of 16 from the top gives "only the first 16 rows could be read".
    if (damage.rowsRead < 0)
        what = Translate(QStringLiteral("the file ends before the picture does, so part of it is missing"));
    else if (damage.rowsRead == 0)
        what = Translate(QStringLiteral("none of its rows could be read"));
    else if (damage.rowsRead == 1)
        what = damage.fromBottom ? Translate(QStringLiteral("only the bottom row could be read"))
                                 : Translate(QStringLiteral("only the first row could be read"));
    else
        what = (damage.fromBottom ? Translate(QStringLiteral("only the bottom %1 rows could be read"))
                                  : Translate(QStringLiteral("only the first %1 rows could be read")))
                   .arg(damage.rowsRead);
    return Translate(QStringLiteral("\"%1\" is damaged: %2")).arg(fileName, what);
}
