#pragma once
// The headless commands that make what a database holds besides its design objects: relations
// between tables, custom command bars with their controls, and import/export specifications.
// Each takes the command's words (the command word first), raises std::invalid_argument for
// words it cannot use (naming the word and what is wrong) and host errors where the host
// refuses, and gives the line it reports.
#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "addin/host/Dao.h"
#include "addin/host/Office.h"

namespace standin {

// create-relation NAME TABLE FOREIGN-TABLE FIELD[=FOREIGN-FIELD]... [ATTRIBUTES]
std::string CreateRelation(host::dao::Database& db, const std::vector<std::string>& words);

// create-commandbar NAME [toolbar|menubar|popup] [top|bottom|left|right|floating]
std::string CreateCommandBar(host::office::CommandBars& bars,
                             const std::vector<std::string>& words);

// add-control BAR[/POPUP...] button|popup|edit|combo|dropdown CAPTION [ACTION [FACE-ID]]
std::string AddControl(host::office::CommandBars& bars, const std::vector<std::string>& words);

// create-specification NAME delimited|fixed FIELD:TYPE[:WIDTH]...
std::string CreateSpecification(host::Application& app, host::dao::Database& db,
                                const std::vector<std::string>& words);

// The names of the relations the user named (not those the host names by an identifier), of
// the custom command bars, and of the import/export specifications, for `list`.
std::vector<std::string> RelationNames(host::dao::Database& db);
std::vector<std::string> CustomBarNames(host::office::CommandBars& bars);
std::vector<std::string> SpecificationNames(host::dao::Database& db);

}  // namespace standin
