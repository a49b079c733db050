#pragma once

// Start-up and shut-down of the anti-aliased drawing the arc gauges use. A window that owns
// arc gauges starts a session when it loads and shuts it down when it unloads; gauges draw
// only while at least one session runs, so nothing is drawn after the last shut-down.
class DrawingSession {
public:
    // The fixed message a window shows (critical icon) before closing itself when start() fails.
    static constexpr const char *kStartFailedText = "Error loading GDI+!";

    DrawingSession() = default;
    ~DrawingSession();
    DrawingSession(const DrawingSession &) = delete;
    DrawingSession &operator=(const DrawingSession &) = delete;

    // True when drawing may start. Fails without a GUI application (text needs one) and while
    // the test switch below is on; a failed start leaves the session stopped.
    bool start();
    // Ends a started session; does nothing on one that is not running.
    void shutdown();
    bool isRunning() const { return running_; }

    // True while any session runs.
    static bool anyRunning();

    // For tests: while on, every start() fails, so the windows' failure path stays reachable.
    static void setStartFails(bool fails);
    static bool startFails();

private:
    bool running_ = false;
};
