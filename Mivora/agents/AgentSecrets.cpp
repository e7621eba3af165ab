#include "AgentSecrets.h"

#include <QFile>
#include <QMutexLocker>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

using nlohmann::json;

namespace {

// A login file can be large (Claude Code keeps its whole project list in
// .claude.json); more than this is not a login file.
constexpr qint64 s_fileLimit = 16 * 1024 * 1024;
// Deeper than the adapters' parser goes (simdjson's default).
constexpr int s_deepestLine = 1024;

bool namesASecret(const std::string &name)
{
    QString lower = QString::fromStdString(name).toLower();
    return lower.contains(QLatin1String("key")) || lower.contains(QLatin1String("token"))
        || lower.contains(QLatin1String("secret")) || lower.contains(QLatin1String("password"));
}

QString hex4(char16_t unit, bool upper)
{
    QString digits = QString::number(unit, 16).rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\\u") + (upper ? digits.toUpper() : digits);
}

// The forms a JSON encoder may give a text inside a string: the plain
// escapes, optionally "\/" for "/", and optionally "\uXXXX" for everything
// outside ASCII (either case of hex digits).
QStringList jsonForms(const QString &text)
{
    QStringList forms;
    for (int slash = 0; slash < 2; ++slash) {
        for (int unicode = 0; unicode < 3; ++unicode) {
            QString form;
            for (const QChar c : text) {
                const char16_t u = c.unicode();
                if (u == u'"')
                    form += QStringLiteral("\\\"");
                else if (u == u'\\')
                    form += QStringLiteral("\\\\");
                else if (u == u'/' && slash == 1)
                    form += QStringLiteral("\\/");
                else if (u == u'\n')
                    form += QStringLiteral("\\n");
                else if (u == u'\t')
                    form += QStringLiteral("\\t");
                else if (u == u'\r')
                    form += QStringLiteral("\\r");
                else if (u < 0x20)
                    form += hex4(u, false);
                else if (u > 0x7e && unicode > 0)
                    form += hex4(u, unicode == 2);
                else
                    form += c;
            }
            if (!forms.contains(form))
                forms.append(form);
        }
    }
    return forms;
}

// Every string literal of a JSON text that holds an escape, as written
// and decoded: a login file may escape what another encoder would not.
std::vector<std::pair<QString, QString>> escapedLiterals(const QByteArray &text)
{
    std::vector<std::pair<QString, QString>> found;
    qsizetype i = 0;
    while ((i = text.indexOf('"', i)) >= 0) {
        qsizetype end = i + 1;
        bool escaped = false;
        while (end < text.size() && text.at(end) != '"') {
            if (text.at(end) == '\\') {
                escaped = true;
                ++end;
            }
            ++end;
        }
        if (end >= text.size())
            break;
        if (escaped) {
            const QByteArray literal = text.mid(i, end - i + 1);
            const json decoded = json::parse(literal.constData(), literal.constData() + literal.size(), nullptr, false);
            if (decoded.is_string())
                found.emplace_back(QString::fromStdString(decoded.get<std::string>()),
                                   QString::fromUtf8(literal.mid(1, literal.size() - 2)));
        }
        i = end + 1;
    }
    return found;
}

} // namespace

const QString &AgentSecrets::mark()
{
    static const QString s_mark = QStringLiteral("[skryto]");
    return s_mark;
}

AgentSecrets::AgentSecrets(const QStringList &homes, const QProcessEnvironment &environment)
{
    QStringList files;
    for (const QString &home : homes) {
        if (!home.isEmpty())
            files += loginFiles(home);
    }
    // Codex keeps its login where CODEX_HOME points when it is set.
    const QString codexHome = environment.value(QStringLiteral("CODEX_HOME"));
    if (!codexHome.isEmpty())
        files.append(codexHome + QStringLiteral("/auth.json"));
    files.removeDuplicates();
    for (const QString &path : std::as_const(files))
        m_files.push_back(Seen{path});
    for (const QString &value : fromEnvironment(environment))
        add(value, {});
    for (Seen &file : m_files)
        readFile(file);
    sortLocked();
}

AgentSecrets::~AgentSecrets() = default;

QStringList AgentSecrets::loginFiles(const QString &home)
{
    return {home + QStringLiteral("/.codex/auth.json"), home + QStringLiteral("/.claude/.credentials.json"),
            home + QStringLiteral("/.claude.json")};
}

QStringList AgentSecrets::fromLoginFile(const QByteArray &text)
{
    const json document = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    QStringList values;
    if (document.is_discarded())
        return values;
    // Walked with a stack of its own: the file is outside input, and a deep
    // nesting must not exhaust ours.
    std::vector<std::pair<const json *, bool>> pending{{&document, false}};
    while (!pending.empty()) {
        const auto [value, secret] = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            for (auto it = value->begin(); it != value->end(); ++it)
                pending.emplace_back(&it.value(), secret || namesASecret(it.key()));
        } else if (value->is_array()) {
            for (const json &element : *value)
                pending.emplace_back(&element, secret);
        } else if (secret && value->is_string()) {
            const QString found = QString::fromStdString(value->get<std::string>());
            if (found.size() >= s_minimumLength && !values.contains(found))
                values.append(found);
        }
    }
    return values;
}

QStringList AgentSecrets::fromEnvironment(const QProcessEnvironment &environment)
{
    static const QStringList s_prefixes = {QStringLiteral("OPENAI_"), QStringLiteral("CODEX_"),
                                           QStringLiteral("ANTHROPIC_"), QStringLiteral("CLAUDE_")};
    static const QStringList s_words = {QStringLiteral("KEY"), QStringLiteral("TOKEN"), QStringLiteral("SECRET"),
                                        QStringLiteral("PASSWORD")};
    QStringList values;
    for (const QString &name : environment.keys()) {
        const QString upper = name.toUpper();
        const bool agents = std::any_of(s_prefixes.begin(), s_prefixes.end(),
                                        [&upper](const QString &prefix) { return upper.startsWith(prefix); });
        const bool login = std::any_of(s_words.begin(), s_words.end(),
                                       [&upper](const QString &word) { return upper.contains(word); });
        const QString value = environment.value(name);
        if (agents && login && value.size() >= s_minimumLength && !values.contains(value))
            values.append(value);
    }
    return values;
}

void AgentSecrets::readFile(Seen &file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file.path).constData(), &info) != 0) {
        file.size = -1;
        return;
    }
    const qint64 modified = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (info.st_size == file.size && modified == file.modified && info.st_ino == file.inode)
        return;
    file.size = info.st_size;
    file.modified = modified;
    file.inode = info.st_ino;
    if (info.st_size > s_fileLimit || !S_ISREG(info.st_mode))
        return;
    QFile source(file.path);
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = source.read(s_fileLimit);
    // A file caught in the middle of a rewrite reads again at its next change.
    for (const QString &value : fromLoginFile(text))
        add(value, text);
}

void AgentSecrets::add(const QString &secret, const QByteArray &fileText)
{
    QStringList forms = jsonForms(secret);
    if (!fileText.isEmpty()) {
        for (const auto &[decoded, written] : escapedLiterals(fileText)) {
            if (decoded == secret)
                forms.append(written);
        }
    }
    for (const QString &form : std::as_const(forms)) {
        if (!m_variants.contains(form))
            m_variants.append(form);
    }
}

void AgentSecrets::sortLocked()
{
    // The longest first, so that a secret holding another is replaced whole.
    std::stable_sort(m_variants.begin(), m_variants.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void AgentSecrets::refresh()
{
    QMutexLocker lock(&m_lock);
    const qsizetype before = m_variants.size();
    for (Seen &file : m_files)
        readFile(file);
    if (m_variants.size() != before)
        sortLocked();
}

bool AgentSecrets::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_variants.isEmpty();
}

QString AgentSecrets::scrub(const QString &text) const
{
    QMutexLocker lock(&m_lock);
    return scrubLocked(text);
}

QString AgentSecrets::scrubLocked(const QString &text) const
{
    if (m_variants.isEmpty() || text.isEmpty())
        return text;
    QString result = text;
    for (const QString &variant : m_variants)
        result.replace(variant, mark());
    if (result.size() < s_minimumPiece)
        return result;
    // A text that is all a piece of one: a stream cut a secret in three.
    for (const QString &variant : m_variants) {
        if (result.size() <= variant.size() && variant.contains(result))
            return mark();
    }
    // A piece of one cut short where it starts or ends: a text cut to a
    // length (by the agent, the model or the app), or a secret split across
    // two texts. A run of at least s_minimumPiece characters that matches a
    // secret's start, or its end, goes whole.
    for (const QString &variant : m_variants) {
        const QString start = variant.left(s_minimumPiece);
        for (qsizetype at = result.indexOf(start); at >= 0; at = result.indexOf(start, at + 1)) {
            qsizetype length = s_minimumPiece;
            while (at + length < result.size() && length < variant.size() && result.at(at + length) == variant.at(length))
                ++length;
            result.replace(at, length, mark());
        }
        const QString end = variant.right(s_minimumPiece);
        for (qsizetype at = result.indexOf(end); at >= 0; at = result.indexOf(end, at + 1)) {
            qsizetype from = at;
            qsizetype length = s_minimumPiece;
            while (from > 0 && length < variant.size()
                   && result.at(from - 1) == variant.at(variant.size() - length - 1)) {
                --from;
                ++length;
            }
            result.replace(from, length, mark());
            at = from;
        }
    }
    return result;
}

QString AgentSecrets::scrubLine(const QString &line) const
{
    QMutexLocker lock(&m_lock);
    if (m_variants.isEmpty())
        return line;
    const std::string bytes = line.toStdString();
    json document = json::parse(bytes, nullptr, false);
    if (document.is_discarded())
        return scrubLocked(line);
    bool changed = false;
    const auto clean = [this, &changed](const std::string &text) {
        const QString before = QString::fromStdString(text);
        const QString after = scrubLocked(before);
        if (after == before)
            return text;
        changed = true;
        return after.toStdString();
    };
    // A stack of our own: the line is the agent's, and may nest deep. A line
    // deeper than the adapters read is cleaned as text: it is never read as
    // JSON, and encoding it anew would take a stack as deep.
    std::vector<std::pair<json *, int>> pending{{&document, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (depth > s_deepestLine)
            return scrubLocked(line);
        if (value->is_object()) {
            // A key rarely holds anything, but it is the agent's text too.
            std::vector<std::string> keys;
            bool keysChanged = false;
            for (auto it = value->begin(); it != value->end(); ++it) {
                keys.push_back(clean(it.key()));
                keysChanged = keysChanged || keys.back() != it.key();
            }
            if (keysChanged) {
                json renamed = json::object();
                std::size_t i = 0;
                for (auto it = value->begin(); it != value->end(); ++it, ++i)
                    renamed[keys[i]] = std::move(it.value());
                *value = std::move(renamed);
            }
            for (auto it = value->begin(); it != value->end(); ++it)
                pending.emplace_back(&it.value(), depth + 1);
        } else if (value->is_array()) {
            for (json &element : *value)
                pending.emplace_back(&element, depth + 1);
        } else if (value->is_string()) {
            std::string &text = value->get_ref<std::string &>();
            text = clean(text);
        }
    }
    if (!changed)
        return line;
    return QString::fromStdString(document.dump(-1, ' ', false, json::error_handler_t::replace));
}
