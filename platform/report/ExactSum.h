#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace kelu::report {

// A running total of decimal numbers that never rounds: the values a report
// adds up are money and quantities, whose sums must come out to the cent
// however many rows there are. Each value is taken by its decimal text (a
// double by the shortest text that reads back as it), so 0.1 + 0.2 is 0.3.
class ExactSum {
public:
    // Adds a number, or a number's text; false (and nothing added) for
    // anything else. A null value adds nothing and is not refused.
    bool add(const QVariant& value);

    bool isZero() const { return limbs_.empty(); }
    // The sum with as many decimals as the most any value added had.
    QString text() const;
    // The sum as a report formats a number: a double where it holds every
    // digit, else the text.
    QVariant value() const;

private:
    void scaleTo(int scale);
    void addMagnitude(const std::vector<std::uint32_t>& other, bool negative);

    // |sum| * 10^scale_ in base 10^9, least significant limb first.
    std::vector<std::uint32_t> limbs_;
    bool negative_ = false;
    int scale_ = 0;
};

} // namespace kelu::report
