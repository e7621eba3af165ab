#include "LintrelSharedPlatform/async/StartDetached.h"

#include <exception>

Q_LOGGING_CATEGORY(lcAsync, "lintrel.async")

namespace {

[[nodiscard]] QCoro::Task<> watch(QCoro::Task<> task, const char *what)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        qCWarning(lcAsync).nospace() << what << " failed: " << e.what();
    } catch (...) {
        qCWarning(lcAsync).nospace() << what << " failed with an exception of unknown type";
    }
}

} // namespace

void startDetached(QCoro::Task<> task, const char *what)
{
    // The watcher runs eagerly up to its first suspension; dropping its task
    // leaves the frame to free itself when the watched task has ended.
    QCoro::Task<> watcher = watch(std::move(task), what);
}
