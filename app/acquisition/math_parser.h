#pragma once

#include "core/text_table.h"

#include <optional>
#include <utility>
#include <variant>

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vostrand::acquisition {

// The kinds of lexemes, in the order of the sequence table.
enum class LexemeKind
{
    OpenBracket,
    CloseBracket,
    Number,
    Variable,
    Function,
    BinaryOperation,
    UnaryOperation, // a minus directly after "(", written "~"
};

enum class MathError
{
    UnknownSymbol,        // EUnknownSymbol
    UntrueSequence,       // EUntrueSequence
    UnknownFunction,      // EUnknownFunction
    UndeclaredIdentifier, // EUndeclaredIdentifier
    UnbalancedBracket,    // a ")" without its "(", or a "(" never closed
    InvalidNumber,        // a number or value text the decimal separator rejects
    DivisionByZero,
    InvalidArgument, // ln or lg of a non-positive number, sqrt of a negative, (-8)^(1/3)
    Overflow,
};

// Why an expression has no value, and what the message names.
struct MathFailure
{
    // Only what the message names is given; the rest stays empty.
    MathFailure(MathError failed = MathError::UnknownSymbol, QString named = {},
                qsizetype at = 0, LexemeKind before = LexemeKind::OpenBracket,
                LexemeKind after = LexemeKind::OpenBracket)
        : error(failed)
        , subject(std::move(named))
        , position(at)
        , previous(before)
        , next(after)
    {}

    MathError error = MathError::UnknownSymbol;
    // The symbol, function, variable, operation or number text the message names.
    QString subject;
    // Where it stands in the formula as written, from 1; 0 where the message tells no place.
    qsizetype position = 0;
    // An untrue sequence: `next` may not follow `previous`.
    LexemeKind previous = LexemeKind::OpenBracket;
    LexemeKind next = LexemeKind::OpenBracket;

    bool operator==(const MathFailure&) const = default;

    // The message the user reads, in the language of `texts`.
    QString message(const core::TextTable& texts) const;
};

// The value of an expression, or why it has none.
class MathResult
{
public:
    static MathResult success(long double value) { return MathResult(value); }
    static MathResult failure(MathFailure failure) { return MathResult(std::move(failure)); }

    bool ok() const { return std::holds_alternative<long double>(m_outcome); }
    // Only when ok().
    long double value() const { return std::get<long double>(m_outcome); }
    // Only when not ok().
    const MathFailure& failure() const { return std::get<MathFailure>(m_outcome); }

private:
    explicit MathResult(std::variant<long double, MathFailure> outcome)
        : m_outcome(std::move(outcome))
    {}

    std::variant<long double, MathFailure> m_outcome;
};

// The evaluator of formula channels: an infix expression over numbers, variables, + - * / ^,
// a unary minus directly after "(", and the functions arctan exp ln lg sin cos tan sqrt.
// Operators of equal precedence associate to the left, "^" too (2^3^2 is 64). Numbers and
// variable values are read with the regional decimal separator. Evaluation never throws and
// uses no recursion, so any text, however long or deeply nested, gives a value or a failure.
class TMathParser
{
public:
    explicit TMathParser(QChar decimalSeparator);

    // Stored wrapped in brackets; reads back as it was set.
    void setExpression(const QString& text);
    QString expression() const;

    // Lines "name=value"; names match regardless of letter case, the first line wins; a line
    // without "=" names nothing.
    void setVariables(const QStringList& lines);
    const QStringList& variables() const { return m_variables; }

    QChar decimalSeparator() const { return m_decimalSeparator; }
    void setDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }

    MathResult evaluate() const;

    // The distinct variable names the expression mentions, in order, up to the first
    // character it cannot read: what a caller must bind for evaluate().
    QStringList variableNames() const;

    // A number or value text: optional blanks around, an optional sign, digits with at most
    // one regional separator, an optional exponent. Null for anything else and for values
    // outside the extended range.
    static std::optional<long double> parseNumber(QStringView text, QChar decimalSeparator);

private:
    // Null when `name` has no line or an empty value.
    std::optional<QString> valueOf(const QString& name) const;

    QString m_stored = QStringLiteral("()");
    QStringList m_variables;
    QHash<QString, QString> m_valueByFoldedName;
    QChar m_decimalSeparator;
};

} // namespace vostrand::acquisition
