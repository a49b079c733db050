#pragma once
#include <QString>
#include <memory>

// Modal message boxes go through this interface, so that a headless test can
// answer them without a modal loop blocking it.
namespace msgbox {

enum class Icon { None, Information, Exclamation, Critical, Question };
// OkCancelDefaultCancel: Return and Esc both answer Cancel; OK only by choice (a question whose
// OK confirms something the user must have done first).
enum class Buttons { Ok, OkCancel, YesNo, OkCancelDefaultCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Sink {
    virtual ~Sink() = default;
    virtual Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon) = 0;
};

// Installs the sink every message goes to (the program installs the real boxes;
// without one, messages are written to the debug output and answered Ok/Yes).
void install(std::shared_ptr<Sink> sink);
Answer show(const QString &text, const QString &title, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

} // namespace msgbox
