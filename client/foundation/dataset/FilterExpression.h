#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// A client-side condition over a dataset's fields, in the form the filter
// builder writes: lines of `field op literal`, parentheses, AND and OR. The
// operators are = <> < <= > >= LIKE, NOT LIKE, IN (...) and NOT IN (...);
// literals are quoted text ('' doubles a quote, N'' is accepted), numbers,
// NULL, TRUE and FALSE; field names may be bare, "quoted" or [bracketed].
// Text is compared without regard to case or trailing blanks; a comparison
// with a null field value is false.
class FilterExpression {
public:
    FilterExpression() = default;

    // Throws kelu::data::DataError when the text is not such a condition.
    // An empty text accepts every record.
    static FilterExpression parse(const QString& text);

    const QString& text() const { return text_; }
    bool isEmpty() const { return !root_; }
    // The field names the condition reads, in order of appearance.
    QStringList fieldNames() const;
    // Reads the dataset's current (or candidate) record. A field the dataset
    // does not have makes its comparison false.
    bool evaluate(const kelu::data::DataSet& ds) const;

    struct Node;

private:
    QString text_;
    std::shared_ptr<Node> root_;
};

// SQL LIKE over text: % any run, _ one character, without regard to case.
bool likeMatches(const QString& text, const QString& pattern, QChar escape = QChar());

} // namespace kelu::client
