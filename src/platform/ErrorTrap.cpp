#include "ErrorTrap.h"
#include "Config.h"

namespace vm {

namespace {
ErrorTrap*& ActiveTrap() {
    static ErrorTrap* t = nullptr;
    return t;
}
ErrorTrap::Probe& probeFunction() {
    static ErrorTrap::Probe p;
    return p;
}
} // namespace

QString ErrorTrap::message(const QString& description, const QString& location, int step) {
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(step) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") +
           QString::fromLatin1(config::SupportEmail);
}

void ErrorTrap::report(const QString& description) {
    desktop_.messageBox(message(description, location_, step_), QStringLiteral("Application Error"),
                        BoxIcon::Exclamation);
}

ErrorTrap* ErrorTrap::active() {
    return ActiveTrap();
}

void ErrorTrap::setProbe(Probe probe) {
    probeFunction() = std::move(probe);
}

void ErrorTrap::probe(ProbeKind kind) {
    if (const Probe& p = probeFunction())
        p(location_, step_, kind);
}

ErrorTrap::Active::Active(ErrorTrap* t) : previous_(ActiveTrap()) {
    ActiveTrap() = t;
}

ErrorTrap::Active::~Active() {
    ActiveTrap() = previous_;
}

ErrorTrap::Suspend::Suspend() : saved_(ActiveTrap()) {
    ActiveTrap() = nullptr;
}

ErrorTrap::Suspend::~Suspend() {
    ActiveTrap() = saved_;
}

void ReportUntrapped(Desktop& desktop, const QString& location, const QString& description) {
    if (ErrorTrap* trap = ErrorTrap::active()) {
        trap->report(description);
        return;
    }
    desktop.messageBox(ErrorTrap::message(description, location, 100),
                       QStringLiteral("Application Error"), BoxIcon::Exclamation);
}

} // namespace vm
