/*
 * Keeps an exact decimal total as a sign, a scale (the count of decimals) and a magnitude in
 * base-10^9 limbs, least significant first. add reads each value's digits as one integer, brings
 * it and the total to the larger scale by multiplying by ten, then adds or subtracts magnitudes by
 * sign; text turns the limbs back into decimals.
 */
#include "platform/report/ExactSum.h"

#include "platform/settings/DisplayFormat.h"

#include <algorithm>

namespace kelu::report {

namespace {

constexpr std::uint32_t Base = 1000000000;
using Limbs = std::vector<std::uint32_t>;

int compare(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

void trim(Limbs& a) {
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

// Computes a * factor + add in place; with factor 10, {999999999} plus 5 becomes {999999995, 9}.
void multiplyAdd(Limbs& a, std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (auto& limb : a) {
        const std::uint64_t v = std::uint64_t(limb) * factor + carry;
        limb = std::uint32_t(v % Base);
        carry = v / Base;
    }
    if (carry) a.push_back(std::uint32_t(carry));
}

// a -= b, where a >= b.
void subtract(Limbs& a, const Limbs& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t v = std::int64_t(a[i]) - borrow - (i < b.size() ? std::int64_t(b[i]) : 0);
        borrow = v < 0;
        a[i] = std::uint32_t(v + (borrow ? Base : 0));
    }
    trim(a);
}

} // namespace

bool ExactSum::add(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return true;
    kelu::DecimalDigits d;
    if (!kelu::decimalDigitsOf(value, d)) return false;
    const int scale = int(d.fraction.size());
    Limbs limbs;
    // Whole then fraction digits form one integer: 12.34 gives 1234 at scale 2.
    for (const QString* part : {&d.whole, &d.fraction})
        for (QChar c : *part)
            multiplyAdd(limbs, 10, std::uint32_t(c.unicode() - u'0'));
    trim(limbs);
    // Total 1.5 (15, scale 1) plus 0.25 (25, scale 2): the total becomes 150, and 150 + 25 = 175
    // at scale 2, read as 1.75.
    if (scale > scale_) scaleTo(scale);
    for (int s = scale; s < scale_; ++s)
        multiplyAdd(limbs, 10, 0);
    addMagnitude(limbs, d.negative);
    return true;
}

void ExactSum::scaleTo(int scale) {
    for (; scale_ < scale; ++scale_)
        multiplyAdd(limbs_, 10, 0);
}

void ExactSum::addMagnitude(const Limbs& other, bool negative) {
    if (other.empty()) return;
    if (limbs_.empty() || negative == negative_) {
        negative_ = limbs_.empty() ? negative : negative_;
        std::uint64_t carry = 0;
        limbs_.resize(std::max(limbs_.size(), other.size()), 0);
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t v =
                std::uint64_t(limbs_[i]) + carry + (i < other.size() ? other[i] : 0);
            limbs_[i] = std::uint32_t(v % Base);
            carry = v / Base;
        }
        if (carry) limbs_.push_back(std::uint32_t(carry));
        return;
    }
    // Opposite signs: the smaller magnitude comes off the larger, whose sign wins; equal ones
    // leave an empty total, which prints without a minus.
    if (compare(limbs_, other) >= 0) {
        subtract(limbs_, other);
    } else {
        Limbs bigger = other;
        subtract(bigger, limbs_);
        limbs_ = std::move(bigger);
        negative_ = negative;
    }
}

QString ExactSum::text() const {
    QString digits;
    for (std::size_t i = limbs_.size(); i-- > 0;)
        digits += i + 1 == limbs_.size() ? QString::number(limbs_[i])
                                         : QStringLiteral("%1").arg(limbs_[i], 9, 10, QChar(u'0'));
    // At least one digit before the point: 5 at scale 2 becomes 005, then 0.05; an empty total at
    // scale 0 becomes 0.
    if (digits.size() <= scale_) digits = QString(scale_ + 1 - digits.size(), u'0') + digits;
    if (scale_ > 0) digits.insert(digits.size() - scale_, u'.');
    return (negative_ && !limbs_.empty() ? QStringLiteral("-") : QString()) + digits;
}

QVariant ExactSum::value() const {
    const QString t = text();
    int significant = 0;
    bool leading = true;
    for (QChar c : t) {
        if (!c.isDigit() || (leading && c == u'0')) continue;
        leading = false;
        ++significant;
    }
    // A double keeps 15 significant decimal digits exactly; leading zeros, the sign and the point
    // are not counted.
    if (significant <= 15) return t.toDouble();
    return t;
}

} // namespace kelu::report
