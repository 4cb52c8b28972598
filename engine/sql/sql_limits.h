// Hard limits on what one SQL text may ask of the parser, so that no text
// can exhaust the stack, the memory or the clock. Each limit has its own
// engine error when it is passed.
#pragma once

#include <cstdint>

namespace ruv {

// Characters (bytes of UTF-8) of one SQL text handed to the tokenizer.
// Passing it raises 30400.
constexpr int32_t MaxSQLTextLength = 16 * 1024 * 1024;

// Nesting depth of one expression: parentheses, NOT, function and aggregate
// arguments, CAST and subqueries counted together. Passing it raises 30401.
constexpr int32_t MaxExpressionDepth = 128;

// Terms of one list or chain: IN-list items, OR terms, AND terms, operands
// of "+", "*", "/" and "||". Passing it raises 30402.
constexpr int32_t MaxChainTerms = 4096;

// What the parser may keep of the value expressions it found at each token
// position, so that it never parses one twice: nodes and bytes of constant
// values in those kept copies. An expression whose copies pass either
// raises 30406. Ordinary expressions keep a few hundred nodes.
constexpr int64_t MaxParseCopyNodes = 1000000;
constexpr int64_t MaxParseCopyBytes = 64 * 1024 * 1024;

}  // namespace ruv
