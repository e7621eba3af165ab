#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the proc-helper test program lives (next to the test executables).
inline QString procHelperPath()
{
    return qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/proc-helper");
}

// A minimal environment for children started by tests.
inline QProcessEnvironment minimalEnvironment()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    return env;
}
