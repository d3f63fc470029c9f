#pragma once
// The formula evaluator of the skill tables: an arithmetic text with named variables,
// constants and functions is parsed once into a postfix token list, the caller sets the
// variables by name, and the list is evaluated. Anything that cannot be computed (a division
// by zero, a root of a negative number, a broken formula) makes the whole result 0.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One symbol of a formula: a function, a constant or a variable.
class CSymTable {
public:
    CSymTable(int32_t token, std::string name, double value = 0.0)
        : m_token(token), m_value(value), m_name(std::move(name)) {}
    virtual ~CSymTable() = default;

    int32_t m_token;
    double m_value;
    std::string m_name;
};

class CPoly {
public:
    // Token codes of the postfix list; single characters other than these are their own code.
    enum ETokenCode : int32_t {
        POLY_ROOT = 1,
        POLY_MUL = 2,
        POLY_PLU = 3,
        POLY_POW = 4,
        POLY_MIN = 5,
        POLY_DIV = 6,
        POLY_NUM = 9,
        POLY_VAR = 10,
        POLY_END = 11,
        POLY_COS = 12,
        POLY_SIN = 13,
        POLY_TAN = 14,
        POLY_CSC = 15,
        POLY_SEC = 16,
        POLY_COT = 17,
        POLY_LOG = 18,
        POLY_LN = 19,
        POLY_LOG10 = 20,
        POLY_ABS = 21,
        POLY_MINF = 22,
        POLY_MAXF = 23,
        POLY_IRAND = 24,
        POLY_FRAND = 25,
        POLY_MOD = 26,
        POLY_FLOOR = 27,
        // A character that no formula may hold (a control character); an error wherever it is.
        POLY_INVALID = -1,
    };

    // How the integer random functions draw: at random, always their lowest possible value,
    // or always their highest (the skill tooltips show the range of an effect with the last two).
    enum ERandomMode : int32_t {
        RANDOM_MODE_RANDOM = 0,
        RANDOM_MODE_LOWER_BOUND = 1,
        RANDOM_MODE_UPPER_BOUND = 2,
    };

    // The evaluation stack holds this many values; a formula that needs more gives 0.
    static constexpr size_t EVAL_STACK_SIZE = 100;
    // Parentheses and function calls nest at most this deep.
    static constexpr int MAX_NESTING = 256;

    CPoly();
    virtual ~CPoly();
    CPoly(const CPoly&) = delete;
    CPoly& operator=(const CPoly&) = delete;

    void SetExpression(std::string_view expression) { m_expression.assign(expression); }
    void SetRandomMode(int32_t mode) { m_randomMode = mode; }

    // Parses the stored expression, or the given one which then becomes the stored one. An
    // empty expression is accepted at once with nothing parsed. True when the formula gave at
    // least one token and held no error. The lists are never cleared: parse once per object.
    bool Analyze();
    bool Analyze(std::string_view expression);

    // The variables the formula introduced, in the order they first appear.
    int GetVarCount() const;
    // "" (and a log line) for an index outside [0, GetVarCount()).
    std::string GetVarName(int index) const;
    // False when the parse failed or no symbol has the name; constants ("pi", "e") are
    // accepted too.
    bool SetVariable(std::string_view name, double value);

    // The value of the formula rounded to a float; 0 when the parse failed, on a domain error
    // anywhere, on a broken evaluation (a missing operand, a too-deep stack) and when the
    // value is beyond what a float holds.
    float Eval();

private:
    // Tokenizer and recursive descent.
    void ReadToken();
    void Match(int32_t token);
    void Expression();
    void Term();
    void Power();
    void Primary();
    void SetError();

    int FindSymbol(std::string_view name) const;
    int AddSymbol(int32_t token, std::string name, double value = 0.0);
    double DrawRandom() const;

    int32_t m_symbolIndex = 0;  // symbol of the name just read
    double m_numberValue = 0.0;
    int32_t m_token = POLY_END;
    size_t m_errorPosition = 0;
    bool m_error = false;
    size_t m_readPosition = 0;
    int m_nesting = 0;

    std::vector<int32_t> m_tokens;
    std::vector<double> m_numbers;
    std::vector<std::unique_ptr<CSymTable>> m_symbols;
    std::vector<int> m_nameIndex;  // symbol indexes sorted by name
    int m_builtInCount = 0;
    int32_t m_randomMode = RANDOM_MODE_RANDOM;
    std::string m_expression;
};
