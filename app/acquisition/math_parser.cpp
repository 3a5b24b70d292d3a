/*
 * Evaluates formula text in two stages. First the stored expression is split into lexemes; it is
 * wrapped in brackets and "(-" is rewritten as "(~" before this. Each lexeme is checked against
 * the sequence table and placed by a shunting-yard builder into a postfix queue. The queue is then
 * worked through over an operand stack. Operands keep their text until an operation needs the
 * number, so numbers and variable values are parsed with the decimal separator only when used.
 * Every failure comes back as a MathFailure saying what and where, and message() turns it into
 * text. variableNames() reuses the lexer without evaluating.
 */
#include "acquisition/math_parser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QSet>

namespace vostrand::acquisition {

namespace {

// Room reserved before each parse; the stacks grow beyond it as needed.
constexpr std::size_t kStackRoom = 50;

// One token of the stored text; its kind selects the row and column of the sequence table and, for
// operators, the precedence.
struct TLexeme
{
    QString text;
    LexemeKind kind = LexemeKind::OpenBracket;
    qsizetype position = 0; // index in the stored text: 1-based in the formula as written
};

using Postfix = std::vector<TLexeme>;

// indexOf casts a LexemeKind straight to a table index, so the table rows and columns must follow
// the enum's declaration order, all seven kinds.
constexpr std::size_t kKindCount = 7;

// Row: previous kind, column: new kind.
constexpr std::array<std::array<bool, kKindCount>, kKindCount> kAllowedAfter = {{
    {true, false, true, true, true, false, true},     // (
    {false, true, false, false, false, true, false},  // )
    {false, true, false, false, false, true, false},  // number
    {false, true, false, false, false, true, false},  // variable
    {true, false, false, false, false, false, false}, // function
    {true, false, true, true, true, false, false},    // binary
    {true, false, true, true, true, false, false},    // unary
}};

std::size_t indexOf(LexemeKind kind)
{
    return static_cast<std::size_t>(kind);
}

// After a number or variable only ")" or a binary operation may follow, and after a function only
// "(". So "2 3" fails as Number after Number, and the empty formula, stored "()", fails as ")"
// after "(". A binary "-" after "(" is refused, which is why withUnaryMinus turns it into "~".
bool isAllowedAfter(LexemeKind previous, LexemeKind next)
{
    return kAllowedAfter[indexOf(previous)][indexOf(next)];
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLowerLatin(QChar c)
{
    return c >= u'a' && c <= u'z';
}

// Both "," and "." are taken here whatever the regional separator; only parseNumber applies the
// separator, so "1.5" under "," lexes and then fails InvalidNumber when used.
bool isNumberChar(QChar c)
{
    return isDigit(c) || c == u',' || c == u'.';
}

// After the first character a name may hold digits, "," and ".", so "t1.2" is one name; capitals
// never start or continue one.
bool isNameChar(QChar c)
{
    return isNumberChar(c) || c == u'_' || isLowerLatin(c);
}

bool isOperator(QChar c)
{
    return c == u'*' || c == u'+' || c == u'-' || c == u'/' || c == u'^';
}

// Blanks skipped between lexemes; any other control character reaches nextLexeme and is an unknown
// symbol.
bool isBlank(QChar c)
{
    return c == u'\t' || c == u' ' || c == u'\r';
}

// The characters that may directly follow a number or a name without making it an unknown symbol.
bool endsLexeme(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\b' || c == u'(' || c == u')' || c == u'~' ||
           isOperator(c);
}

// The lexer makes any name directly followed by "(" a function; this list decides whether it is
// accepted, so "foo(1)" fails UnknownFunction at the position of "foo".
bool isKnownFunction(QStringView name)
{
    static constexpr std::array<char16_t const*, 8> kFunctions = {
        u"arctan", u"exp", u"ln", u"lg", u"sin", u"cos", u"tan", u"sqrt"};
    for (const char16_t* function : kFunctions)
        if (name == QStringView(function))
            return true;
    return false;
}

// "(" is -1, so popping never passes a bracket. Unary sits above "^": "-2^2" becomes "(~2^2)", the
// "^" pops the "~", and the result is (-2)^2 = 4. A function, at 5, is applied before a following
// "^", so "sin(x)^2" squares sin(x).
int precedence(const TLexeme& lexeme)
{
    switch (lexeme.kind) {
    case LexemeKind::OpenBracket:
        return -1;
    case LexemeKind::BinaryOperation:
        if (lexeme.text == u"^")
            return 3;
        return lexeme.text == u"*" || lexeme.text == u"/" ? 2 : 1;
    case LexemeKind::UnaryOperation:
        return 4;
    case LexemeKind::Function:
        return 5;
    default:
        return 0;
    }
}

// The whole character at `index`, a surrogate pair included.
QString symbolAt(QStringView text, qsizetype index)
{
    const QChar c = text[index];
    // A character outside the basic plane is reported whole, both halves of its pair.
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return text.mid(index, 2).toString();
    return QString(c);
}

// The stored index is also the 1-based place in the formula as written: "2#" is stored "(2#)" and
// "#" is reported at 2.
MathFailure unknownSymbol(QStringView text, qsizetype index)
{
    return {MathError::UnknownSymbol, symbolAt(text, index), index};
}

MathFailure unbalancedBracket(qsizetype position)
{
    return {MathError::UnbalancedBracket, {}, position};
}

using LexemeOrFailure = std::variant<TLexeme, MathFailure>;

// The lexeme starting at `index` (not a blank); `index` moves past it.
LexemeOrFailure nextLexeme(QStringView text, qsizetype& index)
{
    const qsizetype start = index;
    const qsizetype size = text.size();
    const QChar first = text[index];
    const auto single = [&](LexemeKind kind) {
        ++index;
        return TLexeme{QString(first), kind, start};
    };
    if (first == u'(')
        return single(LexemeKind::OpenBracket);
    if (first == u')')
        return single(LexemeKind::CloseBracket);
    if (isOperator(first))
        return single(LexemeKind::BinaryOperation);
    if (first == u'~')
        return single(LexemeKind::UnaryOperation);
    if (isNumberChar(first)) {
        // Takes the whole run of digits and separators, so "1.2.3" is one number that parseNumber
        // rejects later.
        while (++index < size && isNumberChar(text[index])) {
        }
        // A letter ends a number too; the sequence check then refuses what follows.
        if (index < size && !endsLexeme(text[index]) && !isLowerLatin(text[index]))
            return unknownSymbol(text, index);
        return TLexeme{text.mid(start, index - start).toString(), LexemeKind::Number, start};
    }
    if (first == u'_' || isLowerLatin(first)) {
        while (++index < size && isNameChar(text[index])) {
        }
        const QString name = text.mid(start, index - start).toString();
        // The "(" must follow with no blank and is not consumed; it becomes the next lexeme. "sin
        // (x)" gives a variable "sin" followed by "(", which the table refuses.
        if (index < size && text[index] == u'(')
            return TLexeme{name, LexemeKind::Function, start};
        if (index < size && !endsLexeme(text[index]))
            return unknownSymbol(text, index);
        return TLexeme{name, LexemeKind::Variable, start};
    }
    // Anything else, an uppercase letter included, is an unknown symbol at its own place.
    return unknownSymbol(text, start);
}

// Shunting-yard over explicit stacks: no recursion, whatever the nesting.
class PostfixBuilder
{
public:
    // The pushed "(" stands for the leading bracket of the stored text, which toPostfix skips by
    // starting at index 1; lastPosition is the index of the stored closing bracket.
    explicit PostfixBuilder(qsizetype lastPosition)
        : m_lastPosition(lastPosition)
    {
        m_operators.reserve(kStackRoom);
        m_output.reserve(kStackRoom);
        m_operators.push_back(TLexeme{QStringLiteral("("), LexemeKind::OpenBracket, 0});
    }

    std::optional<MathFailure> place(TLexeme lexeme)
    {
        switch (lexeme.kind) {
        case LexemeKind::OpenBracket:
            m_operators.push_back(std::move(lexeme));
            return std::nullopt;
        case LexemeKind::CloseBracket:
            return close(lexeme.position);
        case LexemeKind::Number:
        case LexemeKind::Variable:
            m_output.push_back(std::move(lexeme));
            return std::nullopt;
        default:
            // Operators of higher or equal precedence leave first; the "equal" gives left
            // association, so 2^3^2 is (2^3)^2 = 64.
            popWhileNotLower(precedence(lexeme));
            m_operators.push_back(std::move(lexeme));
            return std::nullopt;
        }
    }

    // The postfix queue, once every bracket, the wrapping one last, is closed; a ")" missing
    // is reported where the wrapping one stands, past the end of the formula.
    std::variant<Postfix, MathFailure> finish()
    {
        // A bracket still open means the wrapping one never closed. For "(1+2", stored "((1+2)",
        // the last ")" closes the inner bracket, and the failure is at 5, past the written end.
        if (!m_operators.empty())
            return unbalancedBracket(m_lastPosition);
        return std::move(m_output);
    }

private:
    // Moves operators to the output down to the matching "(", then drops that bracket.
    std::optional<MathFailure> close(qsizetype position)
    {
        while (!m_operators.empty() && m_operators.back().kind != LexemeKind::OpenBracket)
            moveTopToOutput();
        if (m_operators.empty())
            return unbalancedBracket(position);
        m_operators.pop_back();
        // The wrapping bracket closes only at the very end: "2)+(3" is no expression.
        if (m_operators.empty() && position != m_lastPosition)
            return unbalancedBracket(position);
        return std::nullopt;
    }

    void popWhileNotLower(int newPrecedence)
    {
        while (!m_operators.empty() && precedence(m_operators.back()) >= newPrecedence)
            moveTopToOutput();
    }

    void moveTopToOutput()
    {
        m_output.push_back(std::move(m_operators.back()));
        m_operators.pop_back();
    }

    qsizetype m_lastPosition;
    std::vector<TLexeme> m_operators;
    Postfix m_output;
};

// A minus is unary only right after an opening bracket; the stored text keeps its "-".
QString withUnaryMinus(const QString& stored)
{
    QString text = stored;
    text.replace(QStringLiteral("(-"), QStringLiteral("(~"));
    return text;
}

// `previous` starts as the wrapping "(", so the first lexeme of the formula is checked as if
// following an opening bracket.
std::variant<Postfix, MathFailure> toPostfix(QStringView text)
{
    PostfixBuilder builder(text.size() - 1);
    LexemeKind previous = LexemeKind::OpenBracket;
    qsizetype index = 1; // the wrapping "(" is already on the stack
    while (index < text.size()) {
        if (isBlank(text[index])) {
            ++index;
            continue;
        }
        LexemeOrFailure next = nextLexeme(text, index);
        if (const auto* failure = std::get_if<MathFailure>(&next))
            return *failure;
        TLexeme& lexeme = std::get<TLexeme>(next);
        // An untrue sequence carries both kinds instead of a position.
        if (!isAllowedAfter(previous, lexeme.kind))
            return MathFailure{MathError::UntrueSequence, {}, 0, previous, lexeme.kind};
        // Checked after the sequence, so a function name in a wrong place fails as a sequence
        // first.
        if (lexeme.kind == LexemeKind::Function && !isKnownFunction(lexeme.text))
            return MathFailure{MathError::UnknownFunction, lexeme.text, lexeme.position};
        previous = lexeme.kind;
        if (auto failure = builder.place(std::move(lexeme)))
            return *failure;
    }
    return builder.finish();
}

// NaN becomes InvalidArgument and infinity Overflow, named after the operation: "(-8)^(1/3)" gives
// NaN from pow and fails InvalidArgument on "^", and exp(100000) fails Overflow on "exp".
MathResult checked(long double result, const QString& operation)
{
    if (std::isnan(result))
        return MathResult::failure({MathError::InvalidArgument, operation});
    if (std::isinf(result))
        return MathResult::failure({MathError::Overflow, operation});
    return MathResult::success(result);
}

// The domain of ln, lg and sqrt is checked before the call, so ln(0) fails InvalidArgument instead
// of giving minus infinity as Overflow. The trigonometric functions take radians.
MathResult applyFunction(const QString& name, long double x)
{
    const auto invalid = [&] {
        return MathResult::failure({MathError::InvalidArgument, name});
    };
    if (name == u"arctan")
        return checked(std::atan(x), name);
    if (name == u"exp")
        return checked(std::exp(x), name);
    if (name == u"ln")
        return x > 0 ? checked(std::log(x), name) : invalid();
    if (name == u"lg")
        return x > 0 ? checked(std::log10(x), name) : invalid();
    if (name == u"sin")
        return checked(std::sin(x), name);
    if (name == u"cos")
        return checked(std::cos(x), name);
    if (name == u"tan")
        return checked(std::tan(x), name);
    if (name == u"sqrt")
        return x >= 0 ? checked(std::sqrt(x), name) : invalid();
    return MathResult::failure({MathError::UnknownFunction, name});
}

MathResult divisionByZero()
{
    return MathResult::failure({MathError::DivisionByZero});
}

MathResult applyBinary(QChar operation, long double left, long double right)
{
    const QString name(operation);
    switch (operation.unicode()) {
    case u'+':
        return checked(left + right, name);
    case u'-':
        return checked(left - right, name);
    case u'*':
        return checked(left * right, name);
    case u'/':
        // Any zero divisor fails, 0/0 included.
        return right == 0 ? divisionByZero() : checked(left / right, name);
    default:
        // Only "^" reaches here. A zero base with a negative exponent counts as division by zero,
        // since 0^-1 is 1/0; 0^0 is pow's 1.
        return left == 0 && right < 0 ? divisionByZero() : checked(std::pow(left, right), name);
    }
}

// An operand keeps its text until an operation needs its number, so that a bad number is
// reported where it is used, as the queue is worked through.
struct Operand
{
    QString text;
    // Set for a result an operation pushed; its text is then empty and is never parsed.
    std::optional<long double> number;
};

// Works through the postfix queue over a stack of operands, stopping at the first failure.
class PostfixEvaluation
{
public:
    using Lookup = std::function<std::optional<QString>(const QString&)>;

    PostfixEvaluation(const Lookup& lookup, QChar decimalSeparator)
        : m_lookup(lookup)
        , m_decimalSeparator(decimalSeparator)
    {
        m_operands.reserve(kStackRoom);
    }

    MathResult run(const Postfix& postfix)
    {
        for (const TLexeme& lexeme : postfix) {
            const std::optional<MathFailure> failure = step(lexeme);
            if (failure)
                return MathResult::failure(*failure);
        }
        // A queue that leaves other than one operand is reported as a bracket failure without a
        // position.
        if (m_operands.size() != 1)
            return MathResult::failure({MathError::UnbalancedBracket});
        // A formula that is a single number is parsed only here: "1,5" under "." fails
        // InvalidNumber naming "1,5".
        return numberOf(m_operands.front());
    }

private:
    std::optional<MathFailure> step(const TLexeme& lexeme)
    {
        switch (lexeme.kind) {
        case LexemeKind::Number:
            m_operands.push_back(Operand{lexeme.text, std::nullopt});
            return std::nullopt;
        case LexemeKind::Variable: {
            // A variable with no line or an empty value is undeclared; its value text is pushed
            // unparsed and fails only if an operation or the final step cannot read it.
            std::optional<QString> value = m_lookup(lexeme.text);
            if (!value)
                return MathFailure{MathError::UndeclaredIdentifier, lexeme.text};
            m_operands.push_back(Operand{std::move(*value), std::nullopt});
            return std::nullopt;
        }
        case LexemeKind::UnaryOperation:
            return replaceTop(1, [](const Numbers& x) { return MathResult::success(-x[0]); });
        case LexemeKind::Function:
            return replaceTop(1,
                              [&](const Numbers& x) { return applyFunction(lexeme.text, x[0]); });
        case LexemeKind::BinaryOperation:
            return replaceTop(
                2, [&](const Numbers& x) { return applyBinary(lexeme.text.front(), x[0], x[1]); });
        default:
            // Brackets never reach the queue; this branch only guards it.
            return MathFailure{MathError::UnbalancedBracket};
        }
    }

    using Numbers = std::array<long double, 2>;

    // Takes `count` (1 or 2) operands, left first, and pushes the result of `operation`.
    template <typename Operation>
    std::optional<MathFailure> replaceTop(std::size_t count, Operation&& operation)
    {
        // A stack with too few operands is reported as a bracket failure.
        if (m_operands.size() < count)
            return MathFailure{MathError::UnbalancedBracket};
        Numbers numbers{};
        const std::size_t first = m_operands.size() - count;
        for (std::size_t i = 0; i < count; ++i) {
            // Operands are read left first, so for "a/b" x[0] is a; a bad left operand is reported
            // before the right one.
            const MathResult number = numberOf(m_operands[first + i]);
            if (!number.ok())
                return number.failure();
            numbers[i] = number.value();
        }
        const MathResult result = operation(numbers);
        if (!result.ok())
            return result.failure();
        // Operands are popped only after the operation succeeds; on a failure the stack is left as
        // it was and the run stops.
        m_operands.resize(m_operands.size() - count);
        m_operands.push_back(Operand{QString(), result.value()});
        return std::nullopt;
    }

    MathResult numberOf(const Operand& operand) const
    {
        if (operand.number)
            return MathResult::success(*operand.number);
        const auto number = TMathParser::parseNumber(operand.text, m_decimalSeparator);
        if (!number)
            return MathResult::failure({MathError::InvalidNumber, operand.text});
        return MathResult::success(*number);
    }

    // A reference: the lookup must outlive the evaluation, as the local in evaluate() does.
    const Lookup& m_lookup;
    QChar m_decimalSeparator;
    std::vector<Operand> m_operands;
};

} // namespace

TMathParser::TMathParser(QChar decimalSeparator)
    : m_decimalSeparator(decimalSeparator)
{}

void TMathParser::setExpression(const QString& text)
{
    // Adds the wrapping bracket that toPostfix, the bracket checks and the 1-based positions rely
    // on; an empty text becomes "()".
    m_stored = QLatin1Char('(') + text + QLatin1Char(')');
}

QString TMathParser::expression() const
{
    // Strips exactly the two wrapping brackets again.
    return m_stored.mid(1, m_stored.size() - 2);
}

void TMathParser::setVariables(const QStringList& lines)
{
    m_variables = lines;
    m_valueByFoldedName.clear();
    m_valueByFoldedName.reserve(lines.size());
    for (const QString& line : lines) {
        // The name is the text before the first "=", blanks included and only case-folded; the
        // value is all after it, so "a=b=1" binds a to "b=1".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = line.left(equals).toCaseFolded();
        if (!m_valueByFoldedName.contains(name))
            m_valueByFoldedName.insert(name, line.mid(equals + 1));
    }
}

std::optional<QString> TMathParser::valueOf(const QString& name) const
{
    const auto it = m_valueByFoldedName.constFind(name.toCaseFolded());
    // An empty value counts as unbound, as if the line were missing.
    if (it == m_valueByFoldedName.cend() || it->isEmpty())
        return std::nullopt;
    return *it;
}

MathResult TMathParser::evaluate() const
{
    // Lexes and converts afresh on every call; nothing parsed is kept between calls.
    std::variant<Postfix, MathFailure> postfix = toPostfix(withUnaryMinus(m_stored));
    if (const auto* failure = std::get_if<MathFailure>(&postfix))
        return MathResult::failure(*failure);

    const PostfixEvaluation::Lookup lookup = [this](const QString& name) {
        return valueOf(name);
    };
    PostfixEvaluation evaluation(lookup, m_decimalSeparator);
    return evaluation.run(std::get<Postfix>(postfix));
}

// Runs the same lexer without the sequence checks or evaluation; function names are not variables,
// so "a+sin(a)*b" gives a and b.
QStringList TMathParser::variableNames() const
{
    const QString text = withUnaryMinus(m_stored);
    QStringList names;
    QSet<QString> seen;
    qsizetype index = 1;
    while (index < text.size()) {
        if (isBlank(text[index])) {
            ++index;
            continue;
        }
        const LexemeOrFailure next = nextLexeme(text, index);
        const auto* lexeme = std::get_if<TLexeme>(&next);
        // Stops at the first unknown symbol; the names found before it are still returned.
        if (!lexeme)
            break;
        if (lexeme->kind == LexemeKind::Variable && !seen.contains(lexeme->text)) {
            seen.insert(lexeme->text);
            names << lexeme->text;
        }
    }
    return names;
}

namespace {

QString kindName(LexemeKind kind, const core::TextTable& texts)
{
    switch (kind) {
    case LexemeKind::OpenBracket:
        return QStringLiteral("(");
    case LexemeKind::CloseBracket:
        return QStringLiteral(")");
    case LexemeKind::Number:
        return texts.text(u"MathKindNumber");
    case LexemeKind::Variable:
        return texts.text(u"MathKindVariable");
    case LexemeKind::Function:
        return texts.text(u"MathKindFunction");
    case LexemeKind::BinaryOperation:
        return texts.text(u"MathKindBinary");
    case LexemeKind::UnaryOperation:
        return texts.text(u"MathKindUnary");
    }
    return QString();
}

} // namespace

// `at` is used only by the messages that name a place.
QString MathFailure::message(const core::TextTable& texts) const
{
    const QString at = QString::number(position);
    switch (error) {
    case MathError::UnknownSymbol:
        return texts.text(u"MathUnknownSymbol").arg(subject, at);
    case MathError::UntrueSequence:
        // The texts receive the new kind first and the previous one second.
        return texts.text(u"MathUntrueSequence")
            .arg(kindName(next, texts), kindName(previous, texts));
    case MathError::UnknownFunction:
        return texts.text(u"MathUnknownFunction").arg(subject, at);
    case MathError::UndeclaredIdentifier:
        return texts.text(u"MathUndeclared").arg(subject);
    case MathError::UnbalancedBracket:
        // A position of 0 picks the message without a place.
        return position > 0 ? texts.text(u"MathBracketAt").arg(at) : texts.text(u"MathBracket");
    case MathError::InvalidNumber:
        return texts.text(u"MathNotANumber").arg(subject);
    case MathError::DivisionByZero:
        return texts.text(u"MathDivisionByZero");
    case MathError::InvalidArgument:
        return texts.text(u"MathInvalidArgument").arg(subject);
    case MathError::Overflow:
        return texts.text(u"MathOverflow").arg(subject);
    }
    return QString();
}

// In a formula a number holds only digits and separators, so signs and exponents reach this only
// through variable values; "2e3" written in a formula lexes as 2 followed by the name e3.
std::optional<long double> TMathParser::parseNumber(QStringView text, QChar decimalSeparator)
{
    QStringView trimmed = text.trimmed();
    // A leading "+" is dropped here because from_chars does not accept one.
    if (trimmed.startsWith(u'+'))
        trimmed = trimmed.mid(1);
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(trimmed.size()));
    for (const QChar c : trimmed) {
        // The regional separator alone maps to "."; the other separator character is rejected, so
        // "1,5" under "," reads as 1.5, while "1.5" under "," gives null.
        if (c == decimalSeparator)
            ascii.push_back('.');
        else if (isDigit(c) || c == u'-' || c == u'+' || c == u'e' || c == u'E')
            ascii.push_back(static_cast<char>(c.unicode()));
        else
            return std::nullopt;
    }
    long double value = 0;
    const char* end = ascii.data() + ascii.size();
    const auto [stop, error] = std::from_chars(ascii.data(), end, value);
    // The whole text must be consumed, so "1.2.3" and "1e" give null, as does a value out of
    // range.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace vostrand::acquisition
