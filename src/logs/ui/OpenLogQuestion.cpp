/*
 * Puts one question to the installed asker or, without one, to a Qt dialog with the same title,
 * filters and suffix.
 */
#include "logs/ui/OpenLogQuestion.h"

#include "logs/OpenFileAsker.h"

#include <QFileDialog>

namespace logs {

QString askLogFileToOpen(QWidget *parent, const QString &title)
{
    const OpenFileQuestion question{title, QStringLiteral("Log Files (*.log);;Text Files (*.txt);;All Files (*)"),
                                    QStringLiteral("log")};
    if (auto asker = openFileAsker())
        return asker->ask(question);
    QFileDialog dialog(parent, question.title, QString(), question.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(question.defaultSuffix);
    // The empty check also guards constFirst() below, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace logs
