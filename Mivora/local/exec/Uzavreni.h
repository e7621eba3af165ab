#pragma once

#include "ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// Confinement of a terminal command with Landlock: the child may read the
/// allowed folders (minus the credential stores inside them), read and run
/// the system's programs and libraries and the found program's own folder,
/// write nothing but /dev/null and, where the kernel supports it, neither
/// connect nor bind TCP nor reach abstract Unix sockets or signal processes
/// outside its own domain. The ruleset is built in the parent; the child only
/// applies it between fork and exec (async-signal-safe system calls).
class Uzavreni
{
public:
    /// The kernel's Landlock ABI version, probed once; 0 when unavailable.
    static int abiLandlocku();

    /// Builds the ruleset. nullopt (with a reason in `chyba`) when the
    /// kernel refuses it.
    static std::optional<Uzavreni> pripravit(const QStringList &slozky, const QString &program,
                                             QString *chyba = nullptr);

    /// Applies the ruleset in the child; the child is not started when that fails.
    ProcessRunner::UpravaPotomka upravaPotomka() const;

    /// Entries examined at most per preparation while looking for credential
    /// stores inside the allowed folders; beyond it the rest is granted whole.
    static constexpr int s_limitPolozek = 200000;

private:
    struct Ruleset;
    explicit Uzavreni(std::shared_ptr<Ruleset> ruleset) : m_ruleset(std::move(ruleset)) {}
    std::shared_ptr<Ruleset> m_ruleset;
};
