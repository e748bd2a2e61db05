#pragma once

/// One open-high-low-close candle: the prices of the series points inside [start, end), in milliseconds
/// since 1970 UTC. first and last index those points in the series the candle was built from.
struct Candle
{
    double start = 0;
    double end = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    int first = 0;
    int last = 0;
    /// The bucket had not ended when the data did: its close is the latest price, not the bucket's.
    bool partial = false;

    bool rising() const { return close >= open; }
};
