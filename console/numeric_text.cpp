/*
 * Turns the outcome of a text conversion into either a plain double or a raised console failure,
 * so callers have no failure code to check.
 */
#include "console/numeric_text.hpp"

#include "console/numeric/numeric_conversion.hpp"

namespace tolvenar {

double numeric_value(ConsoleState& console, std::string_view text) {
    const NumericConversion result = convert_numeric_text(text);
    switch (result.failure) {
        case NumericFailure::none:
            break;
        case NumericFailure::overflow:
            // No break follows because the raise does not return; otherwise an overflow would run
            // on into the type mismatch.
            raise_failure(console, FailureNumber::overflow, FailurePlace::entry_conversion);
        case NumericFailure::type_mismatch:
            raise_failure(console, FailureNumber::type_mismatch, FailurePlace::entry_conversion);
    }
    return result.value;
}

}  // namespace tolvenar
