/*
 * Runs work on its own thread; destruction cancels before joining, or join() could wait forever on
 * a blocked runOnMain().
 */
#include "ownedworker.h"

OwnedWorker::OwnedWorker(QObject *context)
    : m_handOver(context)
{ }

OwnedWorker::~OwnedWorker()
{
    m_handOver.cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void OwnedWorker::start(std::function<void()> work)
{
    m_thread = std::thread([this, work = std::move(work)] {
        work();
        m_done = true;
    });
}
