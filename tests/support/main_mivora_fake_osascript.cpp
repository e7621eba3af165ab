// Stands in for osascript in tests: takes "-l JavaScript -e SCRIPT", runs the
// script in QJSEngine against a pretend Mail built from a JSON file, and
// answers the way osascript does: the final value on standard output, a
// thrown error as "execution error: ... (-2700)" on standard error with exit
// status 1.
//
// Environment:
//   MIVORA_FAKE_OSASCRIPT_DATA    the accounts as JSON:
//       {"accounts": [{"name", "emailAddresses": [...], "mailboxes": [{"name",
//        "fails": bool, "messages": [{"id", "subject", "sender", "content",
//        "dateReceived", "readStatus"}]}]}]}
//     a message field left out cannot be read (its getter throws).
//   MIVORA_FAKE_OSASCRIPT_RECORD  file to which every outgoing message is
//                                 appended as one JSON line
//   MIVORA_FAKE_OSASCRIPT_SCRIPT  file that receives the script text
//   MIVORA_FAKE_OSASCRIPT_MODE    "refuse" (automation not permitted),
//                                 "hang", "garbage", "unsupported"
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJSValue>

#include <cstdio>
#include <unistd.h>

namespace {

const char *const s_mail = R"JS(
(function (global) {
    const data = JSON.parse(global.__fixture || '{}');
    global.__outgoing = [];
    function getter(obj, key, convert) {
        return function () {
            if (!(key in obj)) throw new Error("Can't get " + key + '.');
            return convert ? convert(obj[key]) : obj[key];
        };
    }
    function message(m) {
        return {
            id: getter(m, 'id'), subject: getter(m, 'subject'), sender: getter(m, 'sender'),
            content: getter(m, 'content'), readStatus: getter(m, 'readStatus'),
            dateReceived: getter(m, 'dateReceived', function (d) { return new Date(d); })
        };
    }
    function mailbox(b) {
        function query(condition) {
            if (b.fails) throw new Error('Mailbox query failed.');
            return (b.messages || []).filter(function (m) {
                return Object.keys(condition).every(function (k) { return m[k] === condition[k]; });
            }).map(message);
        }
        const messages = function () { return query({}); };
        messages.whose = function (condition) { return function () { return query(condition); }; };
        return { name: function () { return b.name; }, messages: messages };
    }
    function account(a) {
        return {
            name: function () { return a.name; },
            emailAddresses: function () { return (a.emailAddresses || []).slice(); },
            mailboxes: function () { return (a.mailboxes || []).map(mailbox); }
        };
    }
    global.Application = function (id) {
        if (id !== 'com.apple.mail') throw new Error("Can't get application " + id + '.');
        return {
            accounts: function () { return (data.accounts || []).map(account); },
            ToRecipient: function (p) { return { address: p.address }; },
            OutgoingMessage: function (p) {
                const out = { subject: p.subject, content: p.content, visible: p.visible,
                              sender: null, to: [], sent: false, pushed: false };
                const msg = {
                    toRecipients: { push: function (r) {
                        // Like Mail: a message takes recipients only once it exists in Mail.
                        if (!out.pushed) throw new Error("Can't make recipient.");
                        out.to.push(r.address);
                    } },
                    send: function () { out.sent = true; }
                };
                Object.defineProperty(msg, 'sender', { set: function (v) { out.sender = v; } });
                Object.defineProperty(msg, '__out', { value: out });
                return msg;
            },
            outgoingMessages: { push: function (m) { m.__out.pushed = true; global.__outgoing.push(m.__out); } }
        };
    };
})(this);
)JS";

QByteArray readFile(const QByteArray &path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void appendFile(const QByteArray &path, const QByteArray &bytes, bool append)
{
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

int fail(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4 || args[0] != u"-l" || args[1] != u"JavaScript" || args[2] != u"-e")
        return fail("usage: osascript -l JavaScript -e SCRIPT");
    const QString script = args[3];
    if (const QByteArray path = qgetenv("MIVORA_FAKE_OSASCRIPT_SCRIPT"); !path.isEmpty())
        appendFile(path, script.toUtf8(), false);

    const QByteArray mode = qgetenv("MIVORA_FAKE_OSASCRIPT_MODE");
    if (mode == "refuse")
        return fail("execution error: Error: Error: Not authorized to send Apple events to Mail. (-1743)");
    if (mode == "unsupported")
        return fail("execution error: Error: Error: Message not understood. (-1708)");
    if (mode == "garbage") {
        std::fputs("<html>nothing useful</html>\n", stdout);
        return 0;
    }
    if (mode == "hang") {
        for (;;)
            pause();
    }

    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("__fixture"),
                                      QString::fromUtf8(readFile(qgetenv("MIVORA_FAKE_OSASCRIPT_DATA"))));
    const QJSValue prelude = engine.evaluate(QString::fromUtf8(s_mail));
    if (prelude.isError())
        return fail(qPrintable(QStringLiteral("fake osascript: ") + prelude.toString()));

    const QJSValue result = engine.evaluate(script);
    if (const QByteArray path = qgetenv("MIVORA_FAKE_OSASCRIPT_RECORD"); !path.isEmpty()) {
        const QJSValue outgoing = engine.globalObject().property(QStringLiteral("__outgoing"));
        const int count = outgoing.property(QStringLiteral("length")).toInt();
        const QJSValue stringify = engine.globalObject().property(QStringLiteral("JSON")).property(QStringLiteral("stringify"));
        for (int i = 0; i < count; ++i)
            appendFile(path, stringify.call({outgoing.property(i)}).toString().toUtf8() + '\n', true);
    }
    if (result.isError()) {
        const QString line = QStringLiteral("execution error: ") + result.toString() + QStringLiteral(" (-2700)");
        return fail(line.toUtf8().constData());
    }
    if (!result.isUndefined())
        std::fprintf(stdout, "%s\n", result.toString().toUtf8().constData());
    return 0;
}
