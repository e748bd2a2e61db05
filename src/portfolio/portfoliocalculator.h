#pragma once

#include "portfoliofigures.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class OwnedWorker;

/// Works out the portfolio's figures for a window without holding it up: small inputs at once, larger ones on a
/// worker thread of their own. Only the newest request's figures are handed over: a request cancels the ones
/// before it, whose figures are dropped. Workers still running when the calculator goes are cancelled and joined.
///
/// Threads: calculate() and the hand-over run on the calculator's (the main) thread; a worker touches only its
/// own inputs.
class PortfolioCalculator final : public QObject
{
    Q_OBJECT

public:
    using Ready = std::function<void(PortfolioFigures figures)>;

    /// Inputs up to inlineLimit (PortfolioWorkSize()) are worked out at once; ready takes the figures.
    PortfolioCalculator(qsizetype inlineLimit, Ready ready, QObject *parent = nullptr);
    ~PortfolioCalculator() override;

    /// Works out the figures of inputs; ready is called with them before this returns (small inputs) or later.
    void calculate(PortfolioInputs inputs);
    /// A request is being worked out on a worker thread.
    bool isWorking() const { return m_pending > 0; }

private:
    void reap();

    qsizetype m_inlineLimit;
    Ready m_ready;
    quint64 m_newest = 0; // the number of the newest request
    int m_pending = 0; // requests on workers whose figures are still wanted (0 or 1)
    std::vector<std::unique_ptr<OwnedWorker>> m_workers; // last: joined before the members above go
};
