// Holds a serial device open, as another program would, until its input closes.
#include <QCoreApplication>
#include <QSerialPort>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("FAILED %s\n", qPrintable(port.errorString()));
        return 1;
    }
    std::printf("HOLDING\n");
    // Output to a pipe is fully buffered, so without the flush a parent waiting for this line
    // would see nothing while the event loop runs.
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        // A read of 0 means the input closed; bytes that do arrive are dropped, one per
        // activation.
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    return app.exec();
}
