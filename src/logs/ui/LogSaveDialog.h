#pragma once
#include <QString>

class QWidget;

// Asks where a new log goes: the installed asker when there is one (tests),
// else the platform's save dialog. An empty text when the user cancelled.
QString askLogFileName(QWidget *parent, const QString &title, const QString &folder);
