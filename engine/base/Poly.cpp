/*
 * Parses a formula text into a postfix token list and evaluates it on a value stack. ReadToken
 * splits the text and looks each name up in the symbol table: built-ins come first, and each new
 * name is added as a variable valued 0. Expression, Term, Power and Primary descend by precedence
 * and append to m_tokens. Numbers are kept in order in m_numbers, and each variable is followed in
 * m_tokens by its symbol index. After Analyze, SetVariable writes symbol values and Eval replays
 * the list, taking m_numbers in the same order; the first error latches in m_error and stops
 * further parsing.
 */
#include "engine/base/Poly.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// These tokens pop one value in Eval. Every token that is not a number, a variable or one of these
// pops two.
bool IsOneArgumentFunction(int32_t token) {
    switch (token) {
        case CPoly::POLY_ROOT:
        case CPoly::POLY_COS:
        case CPoly::POLY_SIN:
        case CPoly::POLY_TAN:
        case CPoly::POLY_CSC:
        case CPoly::POLY_SEC:
        case CPoly::POLY_COT:
        case CPoly::POLY_LN:
        case CPoly::POLY_LOG10:
        case CPoly::POLY_ABS:
        case CPoly::POLY_FLOOR:
            return true;
        default:
            return false;
    }
}

// POLY_MOD comes both from "mod(a, b)" and from the '%' operator in Term, and both evaluate the
// same way.
bool IsTwoArgumentFunction(int32_t token) {
    switch (token) {
        case CPoly::POLY_LOG:
        case CPoly::POLY_MINF:
        case CPoly::POLY_MAXF:
        case CPoly::POLY_IRAND:
        case CPoly::POLY_FRAND:
        case CPoly::POLY_MOD:
            return true;
        default:
            return false;
    }
}

// The random functions draw in steps of 1/32768 from [0, 1).
constexpr double RANDOM_STEPS = 32768.0;

// A bounded stack of values; a push onto a full stack or a pop from an empty one marks the
// evaluation as broken instead of touching memory outside it.
class CEvalStack {
public:
    // The capacity is EVAL_STACK_SIZE, 100 values.
    bool Push(double value) {
        if (m_size == m_values.size()) return Fail("stack overflow");
        m_values[m_size++] = value;
        return true;
    }
    bool Pop(double& value) {
        if (m_size == 0) return Fail("missing operand");
        value = m_values[--m_size];
        return true;
    }
    bool IsEmpty() const { return m_size == 0; }
    const char* Failure() const { return m_failure; }

private:
    // Answers false so callers can return its result; only the last failure text is kept.
    bool Fail(const char* what) {
        m_failure = what;
        return false;
    }

    std::array<double, CPoly::EVAL_STACK_SIZE> m_values{};
    size_t m_size = 0;
    const char* m_failure = nullptr;
};

}  // namespace

CPoly::CPoly() {
    m_symbols.reserve(50);
    m_nameIndex.reserve(50);
    static const struct {
        const char* name;
        int32_t token;
        double value;
    } kBuiltIns[] = {
        {"min", POLY_MINF, 0.0},
        {"max", POLY_MAXF, 0.0},
        {"number", POLY_IRAND, 0.0},
        {"irandom", POLY_IRAND, 0.0},
        {"irand", POLY_IRAND, 0.0},
        {"frandom", POLY_FRAND, 0.0},
        {"frand", POLY_FRAND, 0.0},
        {"rt", POLY_ROOT, 0.0},
        {"sqrt", POLY_ROOT, 0.0},
        {"cos", POLY_COS, 0.0},
        {"sin", POLY_SIN, 0.0},
        {"tan", POLY_TAN, 0.0},
        {"cot", POLY_COT, 0.0},
        {"csc", POLY_CSC, 0.0},
        {"cosec", POLY_CSC, 0.0},
        {"sec", POLY_SEC, 0.0},
        {"pi", POLY_VAR, 3.141592653589793},
        {"e", POLY_VAR, 2.718281828459045},
        {"log", POLY_LOG, 0.0},
        {"ln", POLY_LN, 0.0},
        {"log10", POLY_LOG10, 0.0},
        {"abs", POLY_ABS, 0.0},
        {"mod", POLY_MOD, 0.0},
        {"floor", POLY_FLOOR, 0.0},
    };
    // The table has 24 entries, so user variables start at symbol index 24 and GetVarName(0) reads
    // m_symbols[24].
    for (const auto& builtIn : kBuiltIns) AddSymbol(builtIn.token, builtIn.name, builtIn.value);
    m_builtInCount = static_cast<int>(m_symbols.size());
}

CPoly::~CPoly() = default;

// Binary search over m_nameIndex, which AddSymbol keeps sorted by name. The comparison is
// case-sensitive, and a missing name gives -1.
int CPoly::FindSymbol(std::string_view name) const {
    const auto found =
        std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), name,
                         [this](int index, std::string_view key) { return m_symbols[index]->m_name < key; });
    if (found == m_nameIndex.end() || m_symbols[*found]->m_name != name) return -1;
    return *found;
}

// The new symbol's index is its position in m_symbols. Only its place in m_nameIndex is chosen by
// name. Callers look the name up first.
int CPoly::AddSymbol(int32_t token, std::string name, double value) {
    const int index = static_cast<int>(m_symbols.size());
    const auto place =
        std::lower_bound(m_nameIndex.begin(), m_nameIndex.end(), name,
                         [this](int other, const std::string& key) { return m_symbols[other]->m_name < key; });
    m_nameIndex.insert(place, index);
    m_symbols.push_back(std::make_unique<CSymTable>(token, std::move(name), value));
    return index;
}

bool CPoly::Analyze(std::string_view expression) {
    SetExpression(expression);
    return Analyze();
}

bool CPoly::Analyze() {
    // An empty text answers true but adds no tokens, so Eval then gives 0.
    if (m_expression.empty()) return true;
    m_error = false;
    m_readPosition = 0;
    m_nesting = 0;
    // Primes m_token; each parse function expects the current token to be already read.
    ReadToken();
    Expression();
    // A text of only blanks adds no tokens and answers false.
    return !m_tokens.empty() && !m_error;
}

void CPoly::ReadToken() {
    const std::string& text = m_expression;
    while (m_readPosition < text.size() && IsBlank(text[m_readPosition])) ++m_readPosition;
    if (m_readPosition >= text.size()) {
        m_token = POLY_END;
        return;
    }

    const char first = text[m_readPosition];
    // "3.25" gives 3 plus 0.2 + 0.05. There is no exponent form: "1e3" reads 1 and then the
    // constant e, and the two adjacent operands fail at the end check in Expression.
    if (IsDigit(first)) {
        // Accumulated as a double: the integer part is exact up to 2^53 instead of wrapping.
        double integer = 0.0;
        while (m_readPosition < text.size() && IsDigit(text[m_readPosition])) {
            integer = integer * 10.0 + (text[m_readPosition++] - '0');
        }
        double fraction = 0.0;
        if (m_readPosition < text.size() && text[m_readPosition] == '.') {
            ++m_readPosition;
            double weight = 0.1;
            while (m_readPosition < text.size() && IsDigit(text[m_readPosition])) {
                fraction += (text[m_readPosition++] - '0') * weight;
                weight /= 10.0;
            }
        }
        m_numberValue = integer + fraction;
        // A digit string past the double range reaches infinity; POLY_INVALID then fails in
        // Primary.
        m_token = std::isfinite(m_numberValue) ? POLY_NUM : POLY_INVALID;
        return;
    }

    if (IsLetter(first)) {
        const size_t start = m_readPosition;
        while (m_readPosition < text.size() && IsLetter(text[m_readPosition])) ++m_readPosition;
        const std::string_view name(text.data() + start, m_readPosition - start);
        int index = FindSymbol(name);
        // An unknown name becomes a variable with value 0. A misspelled function such as "sinn(x)"
        // is therefore a variable followed by '(' and fails at the end check.
        if (index < 0) index = AddSymbol(POLY_VAR, std::string(name));
        m_symbolIndex = index;
        // Functions get their own token, while constants and variables read as POLY_VAR.
        m_token = m_symbols[index]->m_token;
        return;
    }

    ++m_readPosition;
    const auto code = static_cast<unsigned char>(first);
    // Control characters share their codes with the internal tokens (a carriage return would
    // read as "cos", a line feed as a variable); they are never part of a formula.
    m_token = code > POLY_FLOOR ? static_cast<int32_t>(code) : POLY_INVALID;
}

void CPoly::SetError() {
    // Only the first error's position is recorded.
    if (m_error) return;
    m_error = true;
    m_errorPosition = m_readPosition;
}

void CPoly::Match(int32_t token) {
    if (m_token == token) {
        ReadToken();
    } else {
        // The token is not consumed on a mismatch; the m_error checks in the parse functions then
        // stop further work.
        SetError();
    }
}

void CPoly::Expression() {
    if (m_error) return;
    // Each call counts, including the top level and each parenthesis or function argument.
    if (++m_nesting > MAX_NESTING) {
        SetError();
        return;
    }
    if (m_token == '+' || m_token == '-') {
        // A leading sign reads as 0 + x or 0 - x: the sign is read again after a 0.
        --m_readPosition;
        m_token = POLY_NUM;
        m_numberValue = 0.0;
    }
    Term();
    while (!m_error && (m_token == '+' || m_token == '-')) {
        const int32_t op = m_token;
        Match(op);
        Term();
        m_tokens.push_back(op == '+' ? POLY_PLU : POLY_MIN);
    }
    // Only an end, ')' or ',' may follow an expression, so "2x" or "1 2" is an error.
    if (m_token != POLY_END && m_token != ')' && m_token != ',') SetError();
    --m_nesting;
}

void CPoly::Term() {
    Power();
    // The loop makes these left-associative: "8/2/2" gives 8 2 DIV 2 DIV, which is 2.
    while (!m_error && (m_token == '*' || m_token == '/' || m_token == '%')) {
        const int32_t op = m_token;
        Match(op);
        Power();
        m_tokens.push_back(op == '*' ? POLY_MUL : (op == '/' ? POLY_DIV : POLY_MOD));
    }
}

void CPoly::Power() {
    Primary();
    // Also left-associative: "2^3^2" is (2^3)^2 = 64. The exponent must be a Primary, so "2^-1"
    // fails.
    while (!m_error && m_token == '^') {
        Match('^');
        Primary();
        m_tokens.push_back(POLY_POW);
    }
}

void CPoly::Primary() {
    if (m_error) return;
    const int32_t token = m_token;
    // A function token goes after its arguments. A name used without '(' fails in Match.
    if (IsOneArgumentFunction(token)) {
        Match(token);
        Match('(');
        Expression();
        Match(')');
        m_tokens.push_back(token);
    } else if (IsTwoArgumentFunction(token)) {
        Match(token);
        Match('(');
        // The first argument is pushed first and becomes a in Eval.
        Expression();
        Match(',');
        Expression();
        Match(')');
        m_tokens.push_back(token);
    } else if (token == POLY_NUM) {
        // Pushed before Match, because Match's ReadToken overwrites m_numberValue.
        m_tokens.push_back(POLY_NUM);
        m_numbers.push_back(m_numberValue);
        Match(POLY_NUM);
    } else if (token == POLY_VAR) {
        // A variable takes two slots: POLY_VAR, then its symbol index, stored before Match
        // replaces m_symbolIndex.
        m_tokens.push_back(POLY_VAR);
        m_tokens.push_back(m_symbolIndex);
        Match(POLY_VAR);
    } else if (token == '(') {
        Match('(');
        Expression();
        Match(')');
    } else if (token != POLY_END) {
        SetError();
    }
}

int CPoly::GetVarCount() const { return static_cast<int>(m_symbols.size()) - m_builtInCount; }

std::string CPoly::GetVarName(int index) const {
    if (index < 0 || index >= GetVarCount()) {
        TraceError("CPoly::GetVarName: no variable %d [%s]", index, m_expression.c_str());
        return {};
    }
    return m_symbols[m_builtInCount + index]->m_name;
}

bool CPoly::SetVariable(std::string_view name, double value) {
    if (m_error) return false;
    const int index = FindSymbol(name);
    if (index < 0) return false;
    // A function's m_value is never read by Eval, so setting a function name has no effect.
    m_symbols[index]->m_value = value;
    return true;
}

double CPoly::DrawRandom() const {
    // The generator's top 15 bits of its 31: the same 1/32768 steps whatever the C library's
    // RAND_MAX is.
    return static_cast<double>(GenerateRandom() >> 16) / RANDOM_STEPS;
}

float CPoly::Eval() {
    // The list is read left to right, and numbers come from m_numbers in the same order the parser
    // stored them.
    if (m_error || m_tokens.empty()) return 0.0f;

    CEvalStack stack;
    size_t nextNumber = 0;
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        const int32_t token = m_tokens[i];
        bool ok = true;
        double a = 0.0;
        double b = 0.0;
        if (token == POLY_NUM) {
            // These guards stop a list that does not match its numbers or symbols, with 0.
            if (nextNumber >= m_numbers.size()) return 0.0f;
            ok = stack.Push(m_numbers[nextNumber++]);
        } else if (token == POLY_VAR) {
            if (i + 1 >= m_tokens.size()) return 0.0f;
            const int32_t index = m_tokens[++i];
            if (index < 0 || static_cast<size_t>(index) >= m_symbols.size()) return 0.0f;
            ok = stack.Push(m_symbols[index]->m_value);
        } else if (IsOneArgumentFunction(token)) {
            ok = stack.Pop(a);
            if (ok) {
                double x = 0.0;
                switch (token) {
                    case POLY_ROOT:
                        // A domain error gives 0 for the whole formula, not only for this
                        // function.
                        if (a < 0.0) return 0.0f;
                        x = std::sqrt(a);
                        break;
                    case POLY_COS:
                        x = std::cos(a);
                        break;
                    case POLY_SIN:
                        x = std::sin(a);
                        break;
                    case POLY_TAN:
                        // The test is for exact zero. Since cos of the double nearest pi/2 is not
                        // 0, tan(pi/2) gives a large finite value.
                        if (std::cos(a) == 0.0) return 0.0f;
                        x = std::tan(a);
                        break;
                    case POLY_CSC:
                        if (std::sin(a) == 0.0) return 0.0f;
                        x = 1.0 / std::sin(a);
                        break;
                    case POLY_SEC:
                        if (std::cos(a) == 0.0) return 0.0f;
                        x = 1.0 / std::cos(a);
                        break;
                    case POLY_COT:
                        if (std::sin(a) == 0.0) return 0.0f;
                        x = std::cos(a) / std::sin(a);
                        break;
                    case POLY_LN:
                        if (a <= 0.0) return 0.0f;
                        x = std::log(a);
                        break;
                    case POLY_LOG10:
                        if (a <= 0.0) return 0.0f;
                        x = std::log10(a);
                        break;
                    case POLY_ABS:
                        x = std::fabs(a);
                        break;
                    default:
                        x = std::floor(a);
                        break;  // POLY_FLOOR
                }
                ok = stack.Push(x);
            }
        } else {
            // b is popped first, so a is the left operand: "7-2" gives a = 7, b = 2, result 5.
            ok = stack.Pop(b) && stack.Pop(a);
            if (ok) {
                double x = 0.0;
                switch (token) {
                    case POLY_PLU:
                        x = a + b;
                        break;
                    case POLY_MIN:
                        x = a - b;
                        break;
                    case POLY_MUL:
                        x = a * b;
                        break;
                    case POLY_DIV:
                        if (b == 0.0) return 0.0f;
                        x = a / b;
                        break;
                    case POLY_POW:
                        x = std::pow(a, b);
                        break;
                    case POLY_LOG:
                        if (b <= 0.0 || a <= 0.0 || a == 1.0) return 0.0f;
                        // The base is the first argument: log(2, 8) is ln 8 / ln 2 = 3.
                        x = std::log(b) / std::log(a);
                        break;
                    case POLY_MINF:
                        x = b > a ? a : b;
                        break;
                    case POLY_MAXF:
                        x = a > b ? a : b;
                        break;
                    case POLY_MOD:
                        if (b == 0.0) return 0.0f;
                        // The sign follows a: mod(-7, 3) is -1.
                        x = std::fmod(a, b);
                        break;
                    case POLY_FRAND:
                        // DrawRandom is below 1, so the result lies in [a, b) for a < b.
                        x = a + DrawRandom() * (b - a);
                        break;
                    case POLY_IRAND: {
                        double r = 0.0;
                        if (m_randomMode == RANDOM_MODE_UPPER_BOUND) {
                            r = (RANDOM_STEPS - 1.0) / RANDOM_STEPS;
                        } else if (m_randomMode != RANDOM_MODE_LOWER_BOUND) {
                            r = DrawRandom();
                        }
                        // Bounds are rounded by adding 0.5 and truncating. For irand(1, 6) the
                        // count is 6: the lower bound gives 1, the upper bound gives trunc(6 *
                        // 32767/32768) + 1 = 6, and random draws give 1 to 6.
                        x = std::trunc(r * (std::trunc(b - a + 0.5) + 1.0)) + std::trunc(a + 0.5);
                        break;
                    }
                    default:
                        return 0.0f;  // no token of the list has another code
                }
                ok = stack.Push(x);
            }
        }
        if (!ok) {
            // One log line names the failure and the formula.
            TraceError("CPoly::Eval: %s [%s]", stack.Failure(), m_expression.c_str());
            return 0.0f;
        }
    }

    double result = 0.0;
    // The top of the stack is the result.
    if (!stack.Pop(result)) return 0.0f;
    // Beyond the range of a float (or not a number at all) counts as a domain error too.
    if (!(std::fabs(result) <= FLT_MAX)) return 0.0f;
    return static_cast<float>(result);
}
