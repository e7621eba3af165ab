#include "LintrelSharedPlatform/keychain/KeychainJob.h"

#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/keychain/SecretServiceItems.h"

#include <QLoggingCategory>

#include <sodium.h>

#include <memory>
#include <variant>

namespace lintrel {

namespace {

// Jobs are deleted directly, not later: by the time the waiter resumes the job
// has finished emitting, and deleting it at once drops its reference to the
// secret bytes so the caller's copy is the only one left to wipe.
template<typename JobType>
using JobPtr = std::unique_ptr<JobType>;

template<typename JobType>
JobPtr<JobType> makeJob(const QString &service, const QString &account)
{
    JobPtr<JobType> job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// Starts the job and waits for its finished signal. The waiter resumes from a
// posted event, so the job is never destroyed while it is still emitting.
[[nodiscard]] QCoro::Task<> runToEnd(QKeychain::Job *job)
{
    OneShot<std::monostate> finished;
    QObject::connect(job, &QKeychain::Job::finished, job, [finished]() { finished.resolve(std::monostate{}); });
    job->start();
    co_await finished.wait();
}

Q_LOGGING_CATEGORY(lcKeychainJob, "lintrel.keychain")

// QtKeychain names the item after the service alone; a person looking at
// the keyring needs to know what it is.
[[nodiscard]] QCoro::Task<> labelItem(bool written, QString service, QString account, QString text)
{
    if (!written || text.isEmpty())
        co_return;
    if (!co_await SecretServiceItems::setLabel(service, account, text))
        qCInfo(lcKeychainJob) << "the item" << account << "of" << service << "keeps the keychain's own label";
}

KeychainJob::Result outcome(const QKeychain::Job &job)
{
    KeychainJob::Result result;
    result.error = job.error();
    if (result.error != QKeychain::NoError)
        result.errorString = job.errorString();
    return result;
}

} // namespace

QCoro::Task<KeychainJob::Result> KeychainJob::read(QString service, QString account)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    co_await runToEnd(job.get());
    Result result = outcome(*job);
    if (result.ok())
        result.data = job->binaryData();
    job.reset();
    co_return result;
}

QCoro::Task<KeychainJob::Result> KeychainJob::writeBinary(QString service, QString account, QByteArray data,
                                                          QString label)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setBinaryData(data);
    co_await runToEnd(job.get());
    Result result = outcome(*job);
    job.reset();
    wipe(data);
    co_await labelItem(result.ok(), service, account, label);
    co_return result;
}

QCoro::Task<KeychainJob::Result> KeychainJob::writeText(QString service, QString account, QString text,
                                                        QString label)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setTextData(text);
    co_await runToEnd(job.get());
    Result result = outcome(*job);
    job.reset();
    wipe(text);
    co_await labelItem(result.ok(), service, account, label);
    co_return result;
}

QCoro::Task<KeychainJob::Result> KeychainJob::remove(QString service, QString account)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    co_await runToEnd(job.get());
    co_return outcome(*job);
}

void KeychainJob::wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

void KeychainJob::wipe(QString &text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace lintrel
