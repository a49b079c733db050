#include "app/ui/MainWindow.h"
#include "app/ui/QtMessageBoxes.h"
#include "app/ui/RegisterWindows.h"

#include "platform/SettingsStore.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NTorvane"));
    installQtMessageBoxes();
    registerFeatureWindows();
    // A settings folder of its own (the simulator script, tests); else the user's store.
    const QString settingsFolder = qEnvironmentVariable("TORVANE_SETTINGS_DIR");
    if (!settingsFolder.isEmpty())
        settings::setLocation(settingsFolder);

    MainWindow window;
    window.loadSettings(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
