// The host's words for its page, as an ES module the page imports
// (/words.js), made from the tables that own them: the kinds of control the
// interface has, the session language's verbs, controls and events, and the
// view modes. The page's own scripts spell none of them.
#pragma once

#include <string>

namespace hostsim {

std::string page_words_module();

}  // namespace hostsim
