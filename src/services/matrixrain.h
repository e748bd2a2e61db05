#pragma once

#include <QString>
#include <functional>
#include <span>
#include <vector>

/// One falling column of characters: its head's cell, how often it moves, how bright it is.
struct TDrop
{
    int column = 0;
    int row = 0; ///< the row of the head
    int speed = 1; ///< 1 to 3: the head moves one row every `speed` ticks
    int brightness = 0; ///< 0 to 99
    char16_t lastChar = 0; ///< the last character drawn for it
};

/// A colour of the falling characters.
struct MatrixColor
{
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const MatrixColor &, const MatrixColor &) = default;
};

/// The falling characters of the about window: a table of drops, each with a bright head and a dim trail
/// one row above it, whose tail cell 40 rows above is erased (wrapping round on short windows). Ticks
/// draw through a MatrixCanvas; the class itself draws nothing and needs no window.
class MatrixRain
{
public:
    static constexpr int MaxDrops = 5000;
    static constexpr int charWidth = 8;
    static constexpr int charHeight = 12;
    static constexpr int TailRows = 40;

    /// A uniform random integer in 0 .. n - 1.
    using Random = std::function<int(int n)>;

    /// Where a tick draws; x and y are in pixels of the drawing area (cells may lie beyond it).
    class Canvas
    {
    public:
        virtual ~Canvas() = default;
        /// Fills a charWidth x charHeight cell with black.
        virtual void fillCell(int x, int y) = 0;
        /// Draws c in color on black in the cell at (x, y).
        virtual void drawChar(int x, int y, char16_t c, MatrixColor color) = 0;
    };

    /// random defaults to a generator seeded from the system.
    explicit MatrixRain(Random random = {}, QString characters = QStringLiteral("qvl"));

    /// Sizes the matrix for a drawing area of bitmapWidth x bitmapHeight pixels and restarts the drops.
    void InitMatrix(int bitmapWidth, int bitmapHeight);
    /// Two drops per column (as far as the table reaches).
    void ResetDrops();
    /// Appends one drop at a random row with a random speed and brightness; nothing when the table is full.
    void AddDrop();
    /// One animation tick: every drop draws a new random character and moves when its speed says so.
    void MatrixTick(Canvas &canvas);
    /// Draws c as drop d's head, d's trail one row above it (unless the head is in row 0), and erases the
    /// tail cell.
    void DrawDropChar(Canvas &canvas, char16_t c, TDrop &d) const;

    int matrixWidth() const { return m_matrixWidth; }
    int matrixHeight() const { return m_matrixHeight; }
    int tickCount() const { return m_tickCount; }
    void setTickCount(int ticks) { m_tickCount = ticks; }
    int dropCount() const { return int(m_drops.size()); }
    std::span<TDrop> drops() { return m_drops; }
    std::span<const TDrop> drops() const { return m_drops; }

    /// The head colour of a brightness; the trail's is that of a third of it.
    static MatrixColor HeadColor(int brightness);
    static MatrixColor TrailColor(int brightness);

private:
    int random(int n) { return m_random(n); }

    Random m_random;
    QString m_characters;
    std::vector<TDrop> m_drops;
    int m_matrixWidth = 0;
    int m_matrixHeight = 0;
    int m_tickCount = 0;
};
