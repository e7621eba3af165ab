#pragma once

// What months of use leave in both agents' state, for the benchmarks that
// start agents in a used home.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <thread>

inline void writeBenchFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// `count` files of `size` bytes each in `folder`.
inline void fillBenchFolder(const QString &folder, int count, int size, const char *suffix)
{
    const QByteArray content(size, 'a');
    for (int i = 0; i < count; ++i)
        writeBenchFile(folder + QStringLiteral("/f%1%2").arg(i).arg(QString::fromLatin1(suffix)), content);
}

// Settings, plugins and skills of 8 MiB, 20 MiB of sessions for each agent,
// and a ~/.claude.json of 10,000 projects.
inline void fillUsedAgentState(const QString &home)
{
    const QString claude = home + "/.claude";
    writeBenchFile(claude + "/settings.json", R"({"permissions":{"allow":["Read"]},"hooks":{}})");
    writeBenchFile(claude + "/CLAUDE.md", QByteArray(4000, 'c'));
    fillBenchFolder(claude + "/commands", 40, 2000, ".md");
    fillBenchFolder(claude + "/agents", 20, 3000, ".md");
    for (int plugin = 0; plugin < 20; ++plugin)
        fillBenchFolder(claude + QStringLiteral("/plugins/p%1/skills").arg(plugin), 15, 28000, ".md"); // 8 MiB
    fillBenchFolder(claude + "/projects/-home-user-project", 40, 512 * 1024, ".jsonl");                // 20 MiB
    QByteArray projects = "{\"numStartups\":900,\"projects\":{";
    for (int i = 0; i < 10000; ++i) {
        if (i)
            projects += ',';
        projects += "\"/home/user/work/project-" + QByteArray::number(i)
                    + "\":{\"allowedTools\":[],\"history\":[{\"display\":\"fix the build\"}],\"lastCost\":0.12,"
                      "\"lastSessionId\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"hasTrustDialogAccepted\":true}";
    }
    projects += "}}";
    writeBenchFile(home + "/.claude.json", projects);
    const QString codex = home + "/.codex";
    fillBenchFolder(codex + "/sessions/2026/11/30", 40, 512 * 1024, ".jsonl"); // 20 MiB
    fillBenchFolder(codex + "/prompts", 20, 2000, ".md");
    for (int skill = 0; skill < 20; ++skill)
        fillBenchFolder(codex + QStringLiteral("/skills/s%1").arg(skill), 10, 20000, ".md"); // 4 MiB
    // A user's state was written long before a task, not just now: a file
    // changed within the last second is read afresh at every look, as one
    // that may still be changing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}
