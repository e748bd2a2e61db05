/*
 * Moves a table of drops down a grid of character cells and draws them through the canvas it is
 * handed. Sizing the grid refills the table, so it has to come before the first tick, which
 * otherwise finds no drops. A tick draws each drop at its present row and only then moves it; one
 * shared tick counter decides which drops move.
 */
#include "matrixrain.h"

#include <random>

namespace {

MatrixColor ColorOf(int b)
{
    return { b * 150 / 255, b, b * 100 / 255 };
}

} // namespace

// An empty character set is replaced because a tick picks an index below its size, which must be
// at least 1.
MatrixRain::MatrixRain(Random random, QString characters)
    : m_random(std::move(random))
    , m_characters(characters.isEmpty() ? QStringLiteral("qvl") : std::move(characters))
{
    if (!m_random) {
        m_random = [engine = std::minstd_rand(std::random_device {}())](
                       int n) mutable { return std::uniform_int_distribution<int>(0, n - 1)(engine); };
    }
    m_drops.reserve(MaxDrops);
}

void MatrixRain::InitMatrix(int bitmapWidth, int bitmapHeight)
{
    m_matrixWidth = std::max(0, bitmapWidth) / charWidth;
    m_matrixHeight = std::max(0, bitmapHeight) / charHeight;
    ResetDrops();
}

void MatrixRain::ResetDrops()
{
    m_drops.clear();
    for (int i = 0; i < 2 * m_matrixWidth; ++i)
        AddDrop();
}

void MatrixRain::AddDrop()
{
    // A window too narrow for one column, or too short for one row, has no drops.
    if (dropCount() >= MaxDrops || m_matrixWidth <= 0 || m_matrixHeight <= 0)
        return;
    TDrop d;
    // Columns are dealt in turn: with 65 columns, drops 0 and 65 both land in column 0.
    d.column = dropCount() % m_matrixWidth;
    d.row = random(m_matrixHeight);
    d.speed = 1 + random(3);
    d.brightness = random(100);
    m_drops.push_back(d);
}

void MatrixRain::MatrixTick(Canvas &canvas)
{
    for (TDrop &d : m_drops) {
        DrawDropChar(canvas, m_characters[random(int(m_characters.size()))].unicode(), d);
        if (m_tickCount % d.speed == 0) {
            ++d.row;
            if (d.row > m_matrixHeight + 1) {
                d.row = 0;
                d.speed = 1 + random(3);
                d.brightness = random(100);
            }
        }
    }
    ++m_tickCount;
}

void MatrixRain::DrawDropChar(Canvas &canvas, char16_t c, TDrop &d) const
{
    d.lastChar = c;
    int tailRow = d.row - TailRows;
    // With fewer than 40 rows the tail wraps round, as often as it takes.
    const int wrap = m_matrixHeight + 1;
    // Rounds up to whole wraps: with 27 rows, a head in row 5 gives -35, two wraps of 28 are
    // added, and row 21 is erased.
    if (tailRow < 0)
        tailRow += ((-tailRow + wrap - 1) / wrap) * wrap;
    const int x = d.column * charWidth;
    // Erased before drawing, since a wrapped tail can fall on the head's own row: with 39 rows,
    // row 5 gives -35 + 40 = 5.
    canvas.fillCell(x, tailRow * charHeight);
    if (d.row > 0)
        canvas.drawChar(x, (d.row - 1) * charHeight, d.lastChar, TrailColor(d.brightness));
    canvas.drawChar(x, d.row * charHeight, c, HeadColor(d.brightness));
}

MatrixColor MatrixRain::HeadColor(int brightness)
{
    return ColorOf(brightness * 255 / 100);
}

MatrixColor MatrixRain::TrailColor(int brightness)
{
    // Brightness 99 gives 252 for the head and 84 here, which becomes the colour (49, 84, 32).
    return ColorOf(brightness * 255 / 100 / 3);
}
