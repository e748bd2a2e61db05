/*
 * Runs one update check on a worker thread: it reads the stored values, lets RunUpdateCheck()
 * decide with a callback that posts the request, stores the new count and fills m_outcome for the
 * main thread.
 */
#include "check.h"

#include "net/httpclient.h"
#include "updatestore.h"

#include <QDate>

TChecker::TChecker(UpdateStore &store, Request request)
    : m_store(store)
    , m_request(std::move(request))
{
    // Started last, when the members that Execute() uses are ready.
    m_worker.start([this] { Execute(); });
}

TChecker::~TChecker() = default;

void TChecker::Execute()
{
    // Whatever happens, the work returns (UpdateCheckDone) so that the menu item is enabled; a failed check shows
    // nothing.
    try {
        const UpdateStoreValues stored = m_store.read();
        m_outcome.showUpdate = stored.showUpdate;
        const QString today = m_request.locale.formatShortDate(QDate::currentDate());
        const FormFields fields
            = CheckFields(m_request.appName, m_request.versionText, m_request.os, m_request.localeCode);
        const UpdateCheckResult result
            = RunUpdateCheck(stored, today, m_request.versionText, [&]() -> std::optional<QString> {
                  try {
                      return PostForm(m_request.url, fields, m_request.timeLimitMs, m_worker.cancelFlag());
                  } catch (const HttpError &) {
                      // A failed exchange becomes "no reply" for RunUpdateCheck() to handle; other
                      // exceptions go to the outer handler.
                      return std::nullopt;
                  }
              });
        if (result.counted)
            m_store.writeCount(result.lastUpdateCheck, result.lastUpdateCheckCount); // a failed write is ignored
        m_outcome.newVersionText = result.newVersionText;
        m_outcome.newVersionURL = result.newVersionURL;
        m_outcome.updateAvailable = result.updateAvailable;
    } catch (...) {
        // showUpdate keeps the value read, or its default of 1 if reading the store threw.
        m_outcome.updateAvailable = false;
    }
}
