#include "movingaverage.h"

#include <cmath>
#include <limits>

namespace {

constexpr double Undefined = std::numeric_limits<double>::quiet_NaN();

// A running sum whose rounding errors are carried (Neumaier): values leaving the window take their
// share of the sum with them exactly enough for a small price after a large one.
class RunningSum
{
public:
    void add(double v)
    {
        const double t = m_sum + v;
        m_carry += std::abs(m_sum) >= std::abs(v) ? (m_sum - t) + v : (v - t) + m_sum;
        m_sum = t;
    }
    double value() const { return m_sum + m_carry; }

private:
    double m_sum = 0;
    double m_carry = 0;
};

} // namespace

std::vector<double> MovingAverageOverTime(std::span<const double> xs, std::span<const double> ys, double spanMs)
{
    const size_t n = std::min(xs.size(), ys.size());
    std::vector<double> out(n, Undefined);
    if (n == 0 || !(spanMs > 0))
        return out;
    RunningSum sum;
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) {
        sum.add(ys[i]);
        while (from < i && xs[from] <= xs[i] - spanMs) {
            sum.add(-ys[from]);
            ++from;
        }
        if (xs[i] - xs[0] >= spanMs)
            out[i] = sum.value() / double(i - from + 1);
    }
    return out;
}

std::vector<double> MovingAverageOverCount(std::span<const double> ys, int count)
{
    std::vector<double> out(ys.size(), Undefined);
    if (count < 1)
        return out;
    RunningSum sum;
    for (size_t i = 0; i < ys.size(); ++i) {
        sum.add(ys[i]);
        if (i >= size_t(count))
            sum.add(-ys[i - size_t(count)]);
        if (i + 1 >= size_t(count))
            out[i] = sum.value() / count;
    }
    return out;
}
