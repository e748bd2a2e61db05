#pragma once

#include "core/localeformats.h"
#include "core/ownedworker.h"
#include "updatecheck.h"

#include <QString>

class UpdateStore;

/// The update check, once per run, on a worker thread of its own. It touches no window: it reads the
/// update store, asks the maker's service, counts the reply, and publishes its outcome before its worker is
/// done; the main thread polls UpdateCheckDone() and reads the outcome only after that. Destroying a TChecker
/// cancels a request under way and joins the thread.
class TChecker
{
public:
    struct Request
    {
        QString url; ///< the maker's check address, ".../php/check2.php"
        QString appName; ///< CaptionText
        QString versionText; ///< the running version, "2.4"
        QString os; ///< the operating-system description
        QString localeCode; ///< "en-US", or "xx"
        LocaleFormats locale; ///< for today's date text
        int timeLimitMs = 10000;
    };
    /// What the main thread reads once the check is done.
    struct Outcome
    {
        int showUpdate = 1; ///< the switch as the check read it
        bool updateAvailable = false;
        QString newVersionText;
        QString newVersionURL;
    };

    /// Starts at once. store must outlive the checker, and nobody else may use it until the check is done.
    TChecker(UpdateStore &store, Request request);
    ~TChecker();
    TChecker(const TChecker &) = delete;
    TChecker &operator=(const TChecker &) = delete;

    bool UpdateCheckDone() const { return m_worker.isDone(); }
    /// Valid once UpdateCheckDone() is true.
    const Outcome &outcome() const { return m_outcome; }

private:
    void Execute();

    UpdateStore &m_store;
    Request m_request;
    Outcome m_outcome;
    OwnedWorker m_worker { nullptr }; // last: it ends first; the check hands nothing to the main thread
};
