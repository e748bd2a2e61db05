#include "portfoliocalculator.h"

#include "core/ownedworker.h"

#include <algorithm>

PortfolioCalculator::PortfolioCalculator(qsizetype inlineLimit, Ready ready, QObject *parent)
    : QObject(parent)
    , m_inlineLimit(inlineLimit)
    , m_ready(std::move(ready))
{ }

PortfolioCalculator::~PortfolioCalculator() = default;

void PortfolioCalculator::calculate(PortfolioInputs inputs)
{
    const quint64 request = ++m_newest;
    // Older figures are of no more use: their hand-over is skipped (the worker itself finishes its sum).
    for (const std::unique_ptr<OwnedWorker> &worker : m_workers)
        worker->cancel();
    m_pending = 0;
    reap();
    if (PortfolioWorkSize(inputs) <= m_inlineLimit) {
        m_ready(ComputePortfolioFigures(std::move(inputs)));
        return;
    }
    m_pending = 1;
    auto worker = std::make_unique<OwnedWorker>(this);
    OwnedWorker *raw = worker.get();
    m_workers.push_back(std::move(worker));
    raw->start([this, raw, request, inputs = std::move(inputs)]() mutable {
        auto figures = std::make_shared<PortfolioFigures>(ComputePortfolioFigures(std::move(inputs)));
        // Runs on the calculator's thread unless cancelled first (a newer request, or the calculator's end).
        raw->mainThread().runOnMain([this, request, figures] {
            if (request != m_newest)
                return;
            m_pending = 0;
            m_ready(std::move(*figures));
        });
    });
}

void PortfolioCalculator::reap()
{
    // A finished worker's thread has returned: destroying it joins at once.
    std::erase_if(m_workers, [](const std::unique_ptr<OwnedWorker> &worker) { return worker->isDone(); });
}
