/*
 * Parses a filter text such as Amount >= 10 and Name like 'A%' into a tree and tests the current
 * record of a DataSet against it. The Lexer cuts the text into tokens, the Parser builds Node
 * trees of And, Or and Compare nodes, and evalNode walks them against the dataset's field values.
 * Each Compare node caches the field it names and its literals already converted to that field's
 * type, and redoes this when the dataset's fields change. Any error in the text throws DataError
 * with the character position and the whole text. A null field value or an unconvertible literal
 * makes a comparison false.
 */
#include "client/foundation/dataset/FilterExpression.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <QDateTime>
#include <vector>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::Field;
using kelu::data::FieldType;

namespace {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Like, NotLike, In, NotIn };

// Text holds the contents of a quoted token without its quotes; number is filled only for Number
// tokens; pos is the start, used in error messages.
struct Token {
    enum Kind { End, Word, Ident, String, Number, Symbol } kind = End;
    QString text;
    QVariant number;
    int pos = 0;
};

class Lexer {
public:
    // Only a reference to the text is kept, so the text must live as long as the lexer.
    explicit Lexer(const QString& s) : s_(s) {}

    Token next() {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        const QChar c = s_[i_];
        // An N or n directly before a quote is dropped, and N'abc' is read as the plain string
        // abc.
        if ((c == 'N' || c == 'n') && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
            ++i_;
            return quoted('\'', Token::String, t.pos);
        }
        if (c == '\'') return quoted('\'', Token::String, t.pos);
        // Double quotes and square brackets make identifiers, so a field whose name has a space
        // can be written as "Order Date" or [Order Date].
        if (c == '"') return quoted('"', Token::Ident, t.pos);
        if (c == '[') return quoted(']', Token::Ident, t.pos);
        // A minus or a dot starts a number only when a digit follows directly.
        if (c.isDigit() || (c == '-' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit()) ||
            (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1].isDigit()))
            return number(t.pos);
        if (c.isLetter() || c == '_') {
            int j = i_;
            while (j < s_.size() && (s_[j].isLetterOrNumber() || s_[j] == '_'))
                ++j;
            t.kind = Token::Word;
            t.text = s_.mid(i_, j - i_);
            i_ = j;
            return t;
        }
        // Two-character operators are tried before single ones, so <= is not read as < followed by
        // =.
        static const char* const twoChar[] = {"<>", "<=", ">=", "!="};
        for (const char* op : twoChar) {
            if (QStringView(s_).mid(i_, 2) == QLatin1String(op)) {
                t.kind = Token::Symbol;
                t.text = QLatin1String(op);
                i_ += 2;
                return t;
            }
        }
        if (QStringLiteral("=<>(),").contains(c)) {
            t.kind = Token::Symbol;
            t.text = c;
            ++i_;
            return t;
        }
        // Any other character, for example a semicolon, ends the parse with an error at its
        // position.
        fail(QStringLiteral("多了「%1」").arg(c), i_);
    }

    [[noreturn]] void fail(const QString& what, int pos) const {
        // The position in the message counts from 1.
        throw DataError(QStringLiteral("過濾條件無法解讀 (%1，第 %2 個字元)：請改正條件。\n%3")
                            .arg(what)
                            .arg(pos + 1)
                            .arg(s_));
    }

private:
    Token quoted(QChar close, Token::Kind kind, int start) {
        Token t;
        t.kind = kind;
        t.pos = start;
        int j = i_ + 1;
        QString out;
        for (;;) {
            if (j >= s_.size()) fail(QStringLiteral("引號沒有結束"), start);
            if (s_[j] == close) {
                // A doubled closing character stands for one of it: 'it''s' gives it's and [a]]b]
                // gives a]b.
                if (j + 1 < s_.size() && s_[j + 1] == close) {
                    out += close;
                    j += 2;
                    continue;
                }
                break;
            }
            out += s_[j++];
        }
        i_ = j + 1;
        t.text = out;
        return t;
    }

    // 12 becomes a long long; 1.5e3 becomes 1500.0; an integer too large for a long long falls
    // back to a double; 1.2.3 is consumed whole and fails as not a number.
    Token number(int start) {
        int j = i_;
        if (s_[j] == '-') ++j;
        bool isFloat = false;
        while (j < s_.size() && (s_[j].isDigit() || s_[j] == '.')) {
            isFloat = isFloat || s_[j] == '.';
            ++j;
        }
        // An e not followed by a digit is left for the next token.
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
            int k = j + 1;
            if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
            if (k < s_.size() && s_[k].isDigit()) {
                isFloat = true;
                j = k;
                while (j < s_.size() && s_[j].isDigit())
                    ++j;
            }
        }
        Token t;
        t.kind = Token::Number;
        t.pos = start;
        t.text = s_.mid(i_, j - i_);
        bool ok = false;
        if (isFloat) {
            t.number = t.text.toDouble(&ok);
        } else {
            t.number = t.text.toLongLong(&ok);
            if (!ok) t.number = t.text.toDouble(&ok);
        }
        if (!ok) fail(QStringLiteral("「%1」不是數字").arg(t.text), start);
        i_ = j;
        return t;
    }

    const QString& s_;
    int i_ = 0;
};

QString rightTrimmed(QString s) {
    int n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    s.truncate(n);
    return s;
}

bool isNull(const QVariant& v) {
    return v.isNull() || !v.isValid();
}

} // namespace

struct FilterExpression::Node {
    enum Kind { And, Or, Compare } kind = Compare;
    std::vector<std::shared_ptr<Node>> children;

    QString field;
    Op op = Op::Eq;
    QVariantList literals;

    // Resolved for the dataset last evaluated; checked against the field's
    // name each time because a re-opened dataset makes new fields.
    mutable int fieldIndex = -1;
    mutable FieldType fieldType = FieldType::Unknown;
    mutable QVariantList converted; // literals as values of the field's type
    mutable QString pattern;        // LIKE pattern, lower case
    QChar escape;                   // LIKE's ESCAPE character; null for none
};

namespace {

using Node = FilterExpression::Node;

class Parser {
public:
    explicit Parser(const QString& s) : lex_(s) { advance(); }

    std::shared_ptr<Node> parseAll() {
        auto n = orExpr();
        // Any token after a complete expression, such as a stray ), is an error.
        if (tok_.kind != Token::End)
            lex_.fail(QStringLiteral("多了「%1」").arg(tok_.text), tok_.pos);
        return n;
    }

private:
    void advance() { tok_ = lex_.next(); }
    bool isWord(const char* w) const {
        return tok_.kind == Token::Word &&
               tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char* s) const {
        return tok_.kind == Token::Symbol && tok_.text == QLatin1String(s);
    }
    void expectSymbol(const char* s) {
        if (!isSymbol(s)) lex_.fail(QStringLiteral("缺少「%1」").arg(QLatin1String(s)), tok_.pos);
        advance();
    }

    // AND binds tighter than OR: a=1 or b=2 and c=3 gives Or[a=1, And[b=2, c=3]]. A chain becomes
    // one node holding all operands, and a single operand is returned without a wrapper.
    std::shared_ptr<Node> orExpr() {
        auto left = andExpr();
        if (!isWord("or")) return left;
        auto n = std::make_shared<Node>();
        n->kind = Node::Or;
        n->children.push_back(left);
        while (isWord("or")) {
            advance();
            n->children.push_back(andExpr());
        }
        return n;
    }

    std::shared_ptr<Node> andExpr() {
        auto left = primary();
        if (!isWord("and")) return left;
        auto n = std::make_shared<Node>();
        n->kind = Node::And;
        n->children.push_back(left);
        while (isWord("and")) {
            advance();
            n->children.push_back(primary());
        }
        return n;
    }

    std::shared_ptr<Node> primary() {
        if (isSymbol("(")) {
            advance();
            auto n = orExpr();
            expectSymbol(")");
            return n;
        }
        return comparison();
    }

    QVariant literal() {
        QVariant v;
        if (tok_.kind == Token::String) {
            v = tok_.text;
        } else if (tok_.kind == Token::Number) {
            v = tok_.number;
        } else if (isWord("null")) {
            // Null becomes an invalid QVariant, which never compares equal or unequal to anything.
            v = QVariant();
        } else if (isWord("true") || isWord("false")) {
            v = isWord("true");
        } else {
            lex_.fail(QStringLiteral("缺少值"), tok_.pos);
        }
        advance();
        return v;
    }

    // A field name, an optional NOT, then LIKE with an optional ESCAPE, IN with a parenthesised
    // list, or one comparison operator; NOT before a plain operator is refused.
    std::shared_ptr<Node> comparison() {
        auto n = std::make_shared<Node>();
        if (tok_.kind != Token::Word && tok_.kind != Token::Ident)
            lex_.fail(QStringLiteral("缺少欄位名稱"), tok_.pos);
        n->field = tok_.text;
        advance();
        bool negated = false;
        if (isWord("not")) {
            negated = true;
            advance();
        }
        if (isWord("like")) {
            advance();
            n->op = negated ? Op::NotLike : Op::Like;
            n->literals << literal();
            if (isWord("escape")) {
                advance();
                const QString e = literal().toString();
                if (e.size() > 1)
                    lex_.fail(QStringLiteral("one ESCAPE character expected"), tok_.pos);
                // ESCAPE '' gives no escape character at all.
                if (!e.isEmpty()) n->escape = e[0];
            }
            return n;
        }
        if (isWord("in")) {
            advance();
            n->op = negated ? Op::NotIn : Op::In;
            expectSymbol("(");
            n->literals << literal();
            while (isSymbol(",")) {
                advance();
                n->literals << literal();
            }
            expectSymbol(")");
            return n;
        }
        if (negated) lex_.fail(QStringLiteral("NOT 後面應是 LIKE 或 IN"), tok_.pos);
        static const std::pair<const char*, Op> ops[] = {
            {"=", Op::Eq},  {"<>", Op::Ne}, {"!=", Op::Ne}, {"<", Op::Lt},
            {"<=", Op::Le}, {">", Op::Gt},  {">=", Op::Ge}};
        for (const auto& [s, op] : ops) {
            if (isSymbol(s)) {
                advance();
                n->op = op;
                n->literals << literal();
                return n;
            }
        }
        lex_.fail(QStringLiteral("缺少運算符"), tok_.pos);
    }

    Lexer lex_;
    Token tok_;
};

// Collects the distinct field names, compared without regard to case, in the order they first
// appear.
void collectFields(const Node& n, QStringList& out) {
    if (n.kind == Node::Compare) {
        bool seen = false;
        for (const QString& f : out)
            seen = seen || f.compare(n.field, Qt::CaseInsensitive) == 0;
        if (!seen) out << n.field;
        return;
    }
    for (const auto& c : n.children)
        collectFields(*c, out);
}

bool isText(FieldType t) {
    return t == FieldType::String || t == FieldType::Memo || t == FieldType::Unknown;
}

// The literal as a value to compare with a field of type t; null when it
// cannot be one (the comparison is then false).
QVariant convertLiteral(const Field& f, const QVariant& lit) {
    // A null literal stays null, so any comparison with it is false.
    if (isNull(lit)) return {};
    const FieldType t = f.dataType();
    // Text literals are right-trimmed just as field values are in compareValues, so trailing
    // blanks on either side never matter.
    if (isText(t)) return rightTrimmed(lit.toString());
    // Both numeric types compare as doubles: the literal 5 or '5' against an Integer field becomes
    // 5.0.
    if (t == FieldType::Integer || t == FieldType::Float) {
        bool ok = false;
        const double d = lit.typeId() == QMetaType::QString ? lit.toString().trimmed().toDouble(&ok)
                                                            : lit.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    QVariant out;
    if (!f.convert(lit, &out)) return {};
    // A Date literal becomes the start of its day, the same form compareValues gives a QDate field
    // value.
    if (t == FieldType::Date && out.typeId() == QMetaType::QDate)
        return QVariant(out.toDate().startOfDay());
    return out;
}

// -1, 0, 1; 2 when the two cannot be compared.
int compareValues(FieldType t, const QVariant& have, const QVariant& want) {
    // The result 2 makes every ordered operator false, <> included, and never counts as a match
    // for IN.
    if (isNull(want)) return 2;
    auto sign = [](auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); };
    switch (t) {
    case FieldType::Integer:
    case FieldType::Float: {
        bool ok = false;
        const double h = have.toDouble(&ok);
        if (!ok) return 2;
        return sign(h, want.toDouble());
    }
    case FieldType::Boolean:
        // Booleans compare as 0 and 1, so false sorts before true.
        return sign(int(have.toBool()), int(want.toBool()));
    case FieldType::Date:
    case FieldType::DateTime: {
        const QDateTime h =
            have.typeId() == QMetaType::QDate ? have.toDate().startOfDay() : have.toDateTime();
        const QDateTime w =
            want.typeId() == QMetaType::QDate ? want.toDate().startOfDay() : want.toDateTime();
        if (!h.isValid() || !w.isValid()) return 2;
        return sign(h, w);
    }
    case FieldType::Time: {
        const QTime h = have.toTime(), w = want.toTime();
        if (!h.isValid() || !w.isValid()) return 2;
        return sign(h, w);
    }
    case FieldType::Blob:
        return 2;
    default: {
        // Text compares without regard to case, with the field value right-trimmed: a value "abc
        // " equals the literal 'ABC'.
        const int r =
            QString::compare(rightTrimmed(have.toString()), want.toString(), Qt::CaseInsensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    }
}

const Field* resolve(const Node& n, const DataSet& ds) {
    // The cached index is kept only while it is in range and that field still has the same name
    // and type; otherwise the field is looked up again.
    if (n.fieldIndex >= 0 && n.fieldIndex < ds.fieldCount()) {
        const Field* f = ds.field(n.fieldIndex);
        if (f->dataType() == n.fieldType &&
            f->fieldName().compare(n.field, Qt::CaseInsensitive) == 0)
            return f;
    }
    const Field* f = ds.findField(n.field);
    if (!f) {
        n.fieldIndex = -1;
        return nullptr;
    }
    n.fieldIndex = f->index();
    n.fieldType = f->dataType();
    // A new field means the literals are converted again for its type; the pattern is the first
    // literal's text.
    n.converted.clear();
    for (const QVariant& lit : n.literals)
        n.converted << convertLiteral(*f, lit);
    n.pattern = n.literals.isEmpty() ? QString() : n.literals.first().toString();
    return f;
}

bool evalCompare(const Node& n, const DataSet& ds) {
    const Field* f = resolve(n, ds);
    if (!f) return false;
    const QVariant v = f->value();
    // A missing field or a null value fails every operator, NOT LIKE, NOT IN and <> included.
    if (isNull(v)) return false;
    const FieldType t = f->dataType();
    switch (n.op) {
    case Op::Like:
    case Op::NotLike: {
        // A non-text field is matched through its formatted text, so a like pattern tests the
        // value as it is shown.
        const QString s = isText(t) ? rightTrimmed(v.toString()) : Field::formatValue(t, v);
        const bool m = likeMatches(s, n.pattern, n.escape);
        return n.op == Op::Like ? m : !m;
    }
    case Op::In:
    case Op::NotIn: {
        bool any = false;
        for (const QVariant& w : n.converted)
            any = any || compareValues(t, v, w) == 0;
        return n.op == Op::In ? any : !any;
    }
    default:
        break;
    }
    // With no literal, value(0) gives an invalid QVariant and the comparison is false.
    const int c = compareValues(t, v, n.converted.value(0));
    if (c == 2) return false;
    switch (n.op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Le:
        return c <= 0;
    case Op::Gt:
        return c > 0;
    case Op::Ge:
        return c >= 0;
    default:
        return false;
    }
}

bool evalNode(const Node& n, const DataSet& ds) {
    switch (n.kind) {
    case Node::And:
        // And stops at the first false child and Or at the first true one, so later children are
        // not evaluated.
        for (const auto& c : n.children)
            if (!evalNode(*c, ds)) return false;
        return true;
    case Node::Or:
        for (const auto& c : n.children)
            if (evalNode(*c, ds)) return true;
        return false;
    case Node::Compare:
        return evalCompare(n, ds);
    }
    return false;
}

// Walks text and pattern together, and on a mismatch goes back to the last % and lets it take one
// more character. For abc like a%c: a matches, % is marked, c fails against b, the % takes b, then
// c matches and the pattern is used up, so it matches.
bool likeFrom(const QString& s, int si, const QString& p, int pi, QChar escape) {
    // Iterative match with one backtrack point per '%'.
    int starP = -1, starS = -1;
    while (si < s.size()) {
        // An escape character as the pattern's last character has nothing to escape and is
        // compared as an ordinary character.
        const bool escaped = !escape.isNull() && pi + 1 < p.size() && p[pi] == escape;
        const int at = escaped ? pi + 1 : pi;
        if (!escaped && pi < p.size() && p[pi] == '%') {
            starP = pi++;
            starS = si;
        } else if (at < p.size() &&
                   ((!escaped && p[at] == '_') || p[at].toCaseFolded() == s[si].toCaseFolded())) {
            pi = at + 1;
            ++si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Once the text is used up, only % may remain in the pattern, since % also matches nothing.
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

} // namespace

bool likeMatches(const QString& text, const QString& pattern, QChar escape) {
    return likeFrom(text, 0, pattern, 0, escape);
}

FilterExpression FilterExpression::parse(const QString& text) {
    FilterExpression e;
    e.text_ = text;
    // A blank text gives no tree: fieldNames is empty and evaluate accepts every record.
    if (text.trimmed().isEmpty()) return e;
    // Syntax errors leave parse as DataError thrown by the lexer's fail.
    e.root_ = Parser(text).parseAll();
    return e;
}

QStringList FilterExpression::fieldNames() const {
    QStringList out;
    if (root_) collectFields(*root_, out);
    return out;
}

bool FilterExpression::evaluate(const DataSet& ds) const {
    return !root_ || evalNode(*root_, ds);
}

} // namespace kelu::client
