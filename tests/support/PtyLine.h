#pragma once
#include <QByteArray>
#include <QString>

class CommPort;

// A serial line on a pseudo-terminal whose far side the test plays: the program opens the
// device under a port number, the test reads what it writes and answers it. The near side
// is held open here as well, so the line stays up while the program closes and reopens it.
class PtyLine {
public:
    // The device is named by port `portNumber` (settings section Ports); 0 names it nowhere.
    explicit PtyLine(int portNumber = 1);
    ~PtyLine();
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    bool ready() const { return near_ >= 0; }
    QString device() const { return device_; }
    int portNumber() const { return portNumber_; }
    // The far end's descriptor (does not block), for a test that watches it.
    int farEnd() const { return far_; }

    // Opens `port` on this line.
    bool open(CommPort &port, const QString &settings = QStringLiteral("9600,N,8,1")) const;
    // Everything the program has written so far.
    QByteArray sent();
    // What the program has written since the last take.
    QByteArray take();
    // Everything the program has written before this call, however late the line hands it on:
    // a mark written behind it from the program's side is awaited (bounded).
    QByteArray sentSoFar();
    // Bytes from the far end, as they reach the program over the line.
    void reply(const QByteArray &bytes) const;

private:
    int portNumber_;
    int far_ = -1;
    int near_ = -1;
    QString device_;
    QByteArray written_;
    qsizetype taken_ = 0;
};
