/*
 * Builds one question from the title, folder, a name made from the current time, filters and
 * suffix, and puts it to the installed asker or a Qt dialog, so both work from the same values.
 */
#include "logs/ui/LogSaveDialog.h"

#include "logs/DataLogFile.h"
#include "logs/SaveFileAsker.h"

#include <QDateTime>
#include <QFileDialog>

QString askLogFileName(QWidget *parent, const QString &title, const QString &folder)
{
    const logs::SaveFileQuestion question{title, folder, datalog::suggestedName(QDateTime::currentDateTime()),
                                          QStringLiteral("Log Files (*.log);;Text Files (*.txt);;All Files (*)"),
                                          QStringLiteral("log")};
    if (auto asker = logs::saveFileAsker())
        return asker->ask(question);
    QFileDialog dialog(parent, question.title, question.folder, question.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "run1" comes back as "run1.log".
    dialog.setDefaultSuffix(question.defaultSuffix);
    dialog.selectFile(question.suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
