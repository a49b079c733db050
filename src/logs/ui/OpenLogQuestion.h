#pragma once
#include <QString>

class QWidget;

namespace logs {

// Asks which log file to open, under `title`: the installed asker answers where a test
// installed one, else the platform's file dialog over `parent`. An empty text: cancelled.
QString askLogFileToOpen(QWidget *parent, const QString &title);

} // namespace logs
