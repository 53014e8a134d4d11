// The message catalogue: every text the server shows a user, beside its message code.
// Lookup of a code gives its default text, so the code is only a name for the text.
#pragma once

#include <string>
#include <string_view>

namespace zoras {

// Pairs a message code with its default text. Both fields are views over string literals, which
// have static storage, so a TMessage can be copied or kept for the whole run without dangling. The
// constants are constexpr, so nothing is allocated until Msg builds a std::string.
struct TMessage {
  // The key that a lookup compares. It is not always the variable's own name: ecInvalidInteger
  // carries "SInvalidInteger" and ecIOError carries "SInOutError", so a search by code must use
  // this field and never the C++ identifier.
  std::string_view code;
  // May hold "%s", "%d" and "%%" placeholders. Texts with none can be shown through the
  // one-argument Msg unchanged.
  std::string_view text;
};

// Formats a message the way its text asks: each "%s" or "%d" takes the next argument in
// turn (arguments are already text); "%%" is a percent sign. Missing arguments leave
// the placeholder out.
std::string FormatMessage(std::string_view text, std::initializer_list<std::string_view> args);

// Copies the text exactly as stored and never calls FormatMessage, so any placeholder stays in the
// result as written. Use it for texts without placeholders: Msg(msg::ecNoTransaction) gives "No
// transaction is active".
inline std::string Msg(const TMessage& m) { return std::string(m.text); }
// Arguments fill the text's placeholders by position, so their order must follow the text, not the
// order in which the values are thought of. The list holds string_views, so numbers must be turned
// into text first. A temporary such as std::to_string(n) lives until the end of the full
// expression, so Msg(msg::ecIOError, {std::to_string(n)}) is fine.
inline std::string Msg(const TMessage& m, std::initializer_list<std::string_view> args) {
  // The list goes through without any count check here. Making the number and order of arguments
  // match the text is the caller's job.
  return FormatMessage(m.text, args);
}

namespace msg {

// General
inline constexpr TMessage ecInternalError{"ecInternalError", "INTERNAL ERROR !"};
// Takes one %s for the version text. This entry and the next use their own identifier as their
// code.
inline constexpr TMessage ecZORASVersion{"ecZORASVersion", "ZORAS verzija %s"};
// Has no placeholder, so the one-argument Msg shows it whole.
inline constexpr TMessage ecZORASAlreadyRunning{"ecZORASAlreadyRunning", "ZORAS že teče v ozadju !"};

// Conversions of text to values
inline constexpr TMessage ecInvalidInteger{"SInvalidInteger", "'%s' is not a valid integer value"};
// The conversion messages take the rejected input as their one %s and show it in single quotes.
// For example, Msg(ecInvalidFloat, {"1,5x"}) gives "'1,5x' is not a valid floating point value".
inline constexpr TMessage ecInvalidFloat{"SInvalidFloat",
                                         "'%s' is not a valid floating point value"};
// Same form as the entries around it: one quoted %s for the text that failed to convert.
inline constexpr TMessage ecInvalidDate{"SInvalidDate", "'%s' is not a valid date"};
inline constexpr TMessage ecInvalidTime{"SInvalidTime", "'%s' is not a valid time"};
// Its code is "SInvalidDateTime", which differs from the identifier. Lookups must use the code
// string.
inline constexpr TMessage ecInvalidDateTime{"SInvalidDateTime",
                                            "'%s' is not a valid date and time"};
// The last of the conversion messages. Like the others, it takes the offending text as its one
// argument.
inline constexpr TMessage ecInvalidBoolean{"SInvalidBoolean", "'%s' is not a valid boolean value"};

// Data packets
inline constexpr TMessage ecFieldNotFound{"SFieldNotFound", "Field '%s' not found"};
// The %d is filled by text like any other placeholder. Msg(ecListIndexError, {"7"}) gives "List
// index out of bounds (7)".
inline constexpr TMessage ecListIndexError{"SListIndexError", "List index out of bounds (%d)"};
// Takes the repeated field name, quoted.
inline constexpr TMessage ecDuplicateFieldName{"SDuplicateFieldName", "Duplicate field name '%s'"};
// Has no placeholder. It and the next entry differ only in the dataset state they name, closed or
// empty.
inline constexpr TMessage ecDataSetClosed{"SDataSetClosed",
                                          "Cannot perform this operation on a closed dataset"};
inline constexpr TMessage ecDataSetEmpty{"SDataSetEmpty",
                                         "Cannot perform this operation on an empty dataset"};
// Takes four arguments in this order: the value, the field, the lower bound and the upper bound.
// {"150", "Qty", "0", "100"} gives "150 is not a valid value for field 'Qty'. The allowed range is
// 0 to 100".
inline constexpr TMessage ecFieldRangeError{
    "SFieldRangeError", "%s is not a valid value for field '%s'. The allowed range is %s to %s"};
// Takes the packet name that was searched for.
inline constexpr TMessage ecPacketNotFound{"SPacketNotFound", "Packet '%s' not found"};
// Data packet reader
inline constexpr TMessage ecPacketMalformed{"SPacketMalformed",
                                            "Malformed data packet at line %d, column %d: %s"};
// Takes two positions, line then column, both passed as text. Unlike ecPacketMalformed above, it
// has no trailing detail.
inline constexpr TMessage ecPacketInvalidUtf8{"SPacketInvalidUtf8",
                                              "Invalid UTF-8 in data packet at line %d, column %d"};
inline constexpr TMessage ecPacketOutsideRoot{"SPacketOutsideRoot",
                                              "text outside the root element"};
// Another lowercase fragment without a position, in the same form as the one above.
inline constexpr TMessage ecPacketSecondRoot{"SPacketSecondRoot", "a second root element"};
// Takes the reference text as written, quoted. Its lowercase start matches the fragments above
// rather than the full sentences.
inline constexpr TMessage ecPacketForbiddenCharRef{
    "SPacketForbiddenCharRef", "'%s' is no reference to a character XML allows"};
// A complete sentence with no placeholder and no position.
inline constexpr TMessage ecPacketDoctype{
    "SPacketDoctype", "A data packet must not contain a document type declaration"};
// Takes the encoding name found in the packet, quoted.
inline constexpr TMessage ecPacketEncoding{"SPacketEncoding",
                                           "Unsupported data packet encoding '%s'"};
// Has no placeholder. Its text names the DATAPACKET element it looked for.
inline constexpr TMessage ecPacketNoDataPacket{
    "SPacketNoDataPacket", "The text is not a data packet (no DATAPACKET element)"};
// Has no placeholder. Its text names the METADATA/FIELDS path that holds the field definitions.
inline constexpr TMessage ecPacketNoFields{
    "SPacketNoFields", "The data packet has no field definitions (METADATA/FIELDS)"};
// The %d takes the field's ordinal as text, since there is no name to show.
inline constexpr TMessage ecPacketFieldNoName{"SPacketFieldNoName",
                                              "Field %d of the data packet has no attrname"};
// Takes two arguments: first the type text, then the field name.
inline constexpr TMessage ecPacketFieldType{"SPacketFieldType",
                                            "Unknown type '%s' of field '%s' in data packet"};
// Takes three arguments: the attribute's name, its value, and then the field.
inline constexpr TMessage ecPacketFieldAttr{"SPacketFieldAttr",
                                            "Invalid %s '%s' of field '%s' in data packet"};
// The limit arrives through %s, so the caller formats the number.
inline constexpr TMessage ecPacketTooManyFields{
    "SPacketTooManyFields", "The data packet declares more than %s fields"};
// Same form as the field limit above, here for the count of values.
inline constexpr TMessage ecPacketTooManyValues{
    "SPacketTooManyValues", "The data packet holds more than %s values"};
// Takes three arguments: the value, the field and the row number. The row number goes into a %d
// but is passed as text.
inline constexpr TMessage ecPacketBadValue{
    "SPacketBadValue", "Invalid value '%s' of field '%s' in row %d of data packet"};
// Multi-packet responses
inline constexpr TMessage ecMultiPacketMalformed{"SMultiPacketMalformed",
                                                 "Invalid multi-packet text at offset %d: %s"};
// A lowercase fragment for the trailing %s of ecMultiPacketMalformed, which itself takes the
// offset first.
inline constexpr TMessage ecMultiPacketBeginExpected{"SMultiPacketBeginExpected",
                                                     "begin marker expected"};
// Takes the name of the packet whose end was never found.
inline constexpr TMessage ecMultiPacketEndMissing{"SMultiPacketEndMissing",
                                                  "end marker of packet '%s' missing"};
// Takes the marker that was found first and the open packet's name second. {"B", "A"} gives "end
// marker 'B' does not match packet 'A'".
inline constexpr TMessage ecMultiPacketEndMismatch{"SMultiPacketEndMismatch",
                                                   "end marker '%s' does not match packet '%s'"};
// Filter expressions of in-memory tables
inline constexpr TMessage ecFilterError{"SFilterError",
                                        "Filter expression error at position %d: %s"};
// The filter fragments fill the trailing %s of ecFilterError, whose first argument is the position
// in the expression. This one has no placeholder.
inline constexpr TMessage ecFilterUnexpectedEnd{"SFilterUnexpectedEnd",
                                                "unexpected end of expression"};
// Takes the token that was met, quoted.
inline constexpr TMessage ecFilterUnexpected{"SFilterUnexpected", "unexpected '%s'"};
// Takes the token that was wanted, quoted. It is the mirror of the entry above.
inline constexpr TMessage ecFilterExpected{"SFilterExpected", "'%s' expected"};
// A fragment without a placeholder. It lists the two kinds of operand that are accepted.
inline constexpr TMessage ecFilterOperandExpected{"SFilterOperandExpected",
                                                  "field name or literal expected"};
// A fragment without a placeholder. It lists the operators that may follow an operand.
inline constexpr TMessage ecFilterOperatorExpected{"SFilterOperatorExpected",
                                                   "comparison operator, IN or IS expected"};
// A fragment without a placeholder, for a quote that is opened but never closed.
inline constexpr TMessage ecFilterUnterminatedText{"SFilterUnterminatedText",
                                                   "unterminated text literal"};
// The same kind of fragment as the one above, for an unclosed field name.
inline constexpr TMessage ecFilterUnterminatedName{"SFilterUnterminatedName",
                                                   "unterminated field name"};
// Takes the number text that failed to parse, quoted.
inline constexpr TMessage ecFilterBadNumber{"SFilterBadNumber", "invalid number '%s'"};
// Has no placeholder and names no limit. The depth bound is not in the text.
inline constexpr TMessage ecFilterTooDeep{"SFilterTooDeep", "expression nested too deeply"};

// Service host
inline constexpr TMessage ecNotImplemented{"ecNotImplemented",
                                           "Operation %s is not implemented yet"};
// Its code "SInOutError" does not follow the identifier. The %d takes the error number as text.
inline constexpr TMessage ecIOError{"SInOutError", "I/O error %d"};

// Boot settings
inline constexpr TMessage ecBootFileUnreadable{"ecBootFileUnreadable",
                                               "Cannot read the boot file %s: %s"};

// Database drivers
inline constexpr TMessage ecParameterNoValue{"ecParameterNoValue", "Parameter '%s' has no value"};
// Takes the path of the missing file. The rest of the text tells the reader which command creates
// it.
inline constexpr TMessage ecDatabaseFileMissing{
    "ecDatabaseFileMissing", "Database file %s does not exist; create it with: zorasctl schema"};
// Takes the sequence name. The next entry is its opposite and takes the same argument.
inline constexpr TMessage ecSequenceMissing{"ecSequenceMissing", "Sequence %s does not exist"};
inline constexpr TMessage ecSequenceExists{"ecSequenceExists", "Sequence %s already exists"};
// Has no placeholder. The text spells out the only accepted form of the statement.
inline constexpr TMessage ecNextValForm{
    "ecNextValForm",
    "NEXTVAL FOR is supported only as SELECT NEXTVAL FOR <sequence> [AS <name>] FROM "
    "SYSIBM.SYSDUMMY1"};
// Takes the column name, then a detail text that may itself be a formatted message.
inline constexpr TMessage ecColumnValue{"ecColumnValue", "Column %s: %s"};
// Has no placeholder. It refuses a statement that holds more than one command.
inline constexpr TMessage ecMultipleStatements{
    "ecMultipleStatements", "A statement must not hold several commands; use a script for that"};
// Has no placeholder. It names an earlier failure in the same transaction as the reason.
inline constexpr TMessage ecCommitRolledBack{
    "ecCommitRolledBack",
    "The transaction was rolled back because an earlier statement in it failed"};
// Takes the parameter name, then the text it held. The text itself shows the expected date
// pattern.
inline constexpr TMessage ecDateParameterText{
    "ecDateParameterText",
    "Parameter '%s' is compared with a date but holds the text '%s', not an ISO date "
    "(yyyy-mm-dd[ hh:nn:ss])"};
// Has no placeholder, so the caller learns all three conditions (size at least 1, offset at least
// 0, no row limit) whichever one failed.
inline constexpr TMessage ecPageArguments{
    "ecPageArguments",
    "A page needs a size of at least 1, an offset of at least 0 and a statement without a row "
    "limit"};
// This and the next entry are opposite transaction states, and neither takes an argument.
inline constexpr TMessage ecNoTransaction{"ecNoTransaction", "No transaction is active"};
inline constexpr TMessage ecTransactionActive{"ecTransactionActive",
                                              "A transaction is already active"};
// What a caller is told of an internal failure (a database's or the file system's own
// text); the detail is in the server's error log under the number.
inline constexpr TMessage ecInternalIncident{
    "ecInternalIncident", "Notranja napaka strežnika. Številka napake: %s"};

// Database: connection module, pool, data modules, query and table components
inline constexpr TMessage ecErrorUsernameMissing{"ecErrorUsernameMissing",
                                                 "Manjka Database username."};
// Has no placeholder, like its username twin above.
inline constexpr TMessage ecErrorPasswordMissing{"ecErrorPasswordMissing",
                                                 "Manjka Database Password."};
// Has no placeholder. It asks the user to try again.
inline constexpr TMessage ecServerError{"ecServerError",
                                        "Strežnik je preobremenjen. Poskusite znova."};
// Has no placeholder.
inline constexpr TMessage ecInternalErrorPoolManagerInit{"ecInternalErrorPoolManagerInit",
                                                         "Internal Error on PoolManager Init !"};
// Takes the type text, then two names that the text joins with a dot.
inline constexpr TMessage ecSQLSetRangeUnknownFieldType{
    "ecSQLSetRangeUnknownFieldType", "SQLSetRange : Unknown field type: %s (%s.%s)"};
// The leading %s takes the name of the component that failed.
inline constexpr TMessage ecNoConnection{"ecNoConnection", "%s: no database connection"};
// Takes the parameter name that was not found, quoted.
inline constexpr TMessage ecParamNotFound{"SParameterNotFound", "Parameter '%s' not found"};
// Has no placeholder. It refuses an edit when the dataset is not in edit or insert mode.
inline constexpr TMessage ecNotEditing{"SNotEditing", "Dataset not in edit or insert mode"};
// The leading %s is the name of the component that lacks the table name.
inline constexpr TMessage ecNoTableName{"SNoTableName", "%s: missing table name"};
// Takes the component name first, then the table.
inline constexpr TMessage ecNoKeyFields{"ecNoKeyFields",
                                        "%s: table %s has no key fields to identify a row"};
// Has no placeholder. It covers both a missing row and a row changed by another user.
inline constexpr TMessage ecRecordChanged{"SRecordChanged",
                                          "Record not found or changed by another user"};
// Takes the component name first, then the rejected name, quoted.
inline constexpr TMessage ecInvalidSqlName{"ecInvalidSqlName", "%s: invalid SQL name '%s'"};
// Takes the component name of the lock request made outside a transaction.
inline constexpr TMessage ecLockNeedsTransaction{"ecLockNeedsTransaction",
                                                 "%s: rows can be locked only in a transaction"};

// Database: alias registry (aliases.ini)
inline constexpr TMessage ecAliasesUnreadable{"ecAliasesUnreadable",
                                              "Cannot read the alias registry %s: %s"};
// Takes three arguments: the alias, the registry file and the driver text found. The two accepted
// driver names are fixed in the text.
inline constexpr TMessage ecAliasBadDriver{
    "ecAliasBadDriver", "Alias '%s' in %s: unknown Driver '%s' (SQLite or PostgreSQL expected)"};
// Takes two arguments: the alias, then the registry file.
inline constexpr TMessage ecAliasNoDatabase{"ecAliasNoDatabase", "Alias '%s' in %s has no Database"};
// Takes three arguments: the alias, the file, and the reason the connection string was refused.
inline constexpr TMessage ecAliasBadConnectionString{
    "ecAliasBadConnectionString", "Alias '%s' in %s: invalid PostgreSQL connection string: %s"};
// Takes three arguments: the alias, the file, and the name of the setting that the string must not
// contain.
inline constexpr TMessage ecAliasLoginInConnectionString{
    "ecAliasLoginInConnectionString",
    "Alias '%s' in %s: the connection string must not set %s (user and password come from "
    "ZOR.INI)"};
// Takes two arguments: the unknown alias and the registry file it was looked up in.
inline constexpr TMessage ecAliasUnknown{"ecAliasUnknown", "Unknown database alias '%s' (not in %s)"};

// zorasctl
inline constexpr TMessage ecSchemaFileFailed{"ecSchemaFileFailed",
                                             "Schema file %s failed, nothing was changed: %s"};
// Takes two arguments: the dialect name, then the reason. Both setup messages state that nothing
// was changed.
inline constexpr TMessage ecSchemaSetupFailed{
    "ecSchemaSetupFailed", "The %s dialect setup failed, nothing was changed: %s"};
// Has no placeholder. It refuses an empty text.
inline constexpr TMessage ecScrambleTextEmpty{"ecScrambleTextEmpty",
                                              "The text to scramble must not be empty"};
// Takes two numbers as text: first the actual byte count, then the maximum. {"300", "255"} gives
// "The text to scramble has 300 bytes; a ZOR.INI value holds at most 255".
inline constexpr TMessage ecScrambleTextTooLong{
    "ecScrambleTextTooLong",
    "The text to scramble has %d bytes; a ZOR.INI value holds at most %d"};

// Identifiers and the euro changeover
inline constexpr TMessage ecWarningIDWriteNotSucc{
    "ecWarningIDWriteNotSucc", "Posodabljanje zapisa v tabeli ID - stolpec %s ni uspelo !"};
// Takes the key whose row could not be updated. The entry above takes a column name in the same
// place.
inline constexpr TMessage ecErrorGENID{
    "ecErrorGENID", "Posodabljanje zapisa v tabeli GENID - ključ %s ni uspelo !"};
// Takes three arguments: a leading text, a base name, and a message. The text appends "_SEQ" to
// the base name itself, so pass the name without that suffix.
inline constexpr TMessage ecErrorSequence{"ecErrorSequence",
                                          "%s: napaka pri sekvenci %s_SEQ. Sporočilo: %s"};
// Has no placeholder. It refuses a power when the base is zero or negative.
inline constexpr TMessage ecNonPositiveBase{"ecNonPositiveBase",
                                            "Cannot raise non positive base to power"};

// Security: sessions, users, passwords, rights
inline constexpr TMessage ecSessionRelogin{"ecSessionRelogin", "Potrebna je ponovna prijava !"};
// Takes the user name. The next entry has the same form.
inline constexpr TMessage ecUserNoRights{"ecUserNoRights", "Uporabnik %s nima dovolj pravic !"};
inline constexpr TMessage ecUserInactive{"ecUserInactive", "Uporabnik %s ni aktiven !"};
// The %s sits inside escaped double quotes, so the argument shows quoted.
inline constexpr TMessage ecAccessDenied{"ecAccessDenied", "Dostop do \"%s\" ni dovoljen !"};
// Takes the user name of the locked account.
inline constexpr TMessage ecUserLocked{
    "ecUserLocked",
    "Uporabnik %s je zaklenjen, zaradi večkratnega napačnega vnosa gesla !"};
// Takes the last permitted date as already formatted text.
inline constexpr TMessage ecLoginDateExceeded{
    "ecLoginDateExceeded", "Prijava s tem uporabniškim imenom je bila dovoljena samo do %s !"};
// Takes the underlying error's text.
inline constexpr TMessage ecErrorDecodePassword{"ecErrorDecodePassword",
                                                "Napaka pri odkodiranju gesla. Sporočilo: %s"};
// Has no placeholder and is in English, unlike the password texts around it.
inline constexpr TMessage ecInvalidBase64{"ecInvalidBase64", "Invalid Base64 text"};
inline constexpr TMessage ecWrongPassword{"ecWrongPassword", "Vpisali ste napačno geslo !"};
// Has no placeholder. It marks the password change at first login as mandatory.
inline constexpr TMessage ecFirstLoginPasswordChange{
    "ecFirstLoginPasswordChange", "Ob prvi prijavi je zamenjava gesla obvezna !"};
// Takes the minimum length as text. The limit is not fixed in the message.
inline constexpr TMessage ecPasswordTooShort{"ecPasswordTooShort",
                                             "Geslo je krajše od %s znakov !"};
// This and the next two entries have no placeholders. Each names one password rule that failed.
inline constexpr TMessage ecPasswordMustChange{"ecPasswordMustChange",
                                               "Geslo je potrebno zamenjati !"};
inline constexpr TMessage ecPasswordConfirmDiffers{
    "ecPasswordConfirmDiffers", "Novo geslo in potrditev gesla sta različni !"};
// Refuses a new password that equals the old one. It has no placeholder.
inline constexpr TMessage ecPasswordUnchanged{"ecPasswordUnchanged",
                                              "Staro in novo geslo sta enaka !"};
// USR.Gsl holds the Base64 text of at most 18 Windows-1250 characters.
inline constexpr TMessage ecPasswordTooLong{"ecPasswordTooLong",
                                            "Geslo je daljše od %s znakov !"};
// Has no placeholder. It names no character, so the caller does not reveal which part of the
// password failed.
inline constexpr TMessage ecPasswordCharacter{
    "ecPasswordCharacter", "Geslo vsebuje znak, ki ga ni mogoče shraniti !"};

// zorasctl demo
inline constexpr TMessage ecDemoDatabaseExists{
    "ecDemoDatabaseExists",
    "The database %s exists already; the demo needs a new one (remove the file first). "
    "Nothing was changed"};
// Takes two arguments: the folder path, then the reason.
inline constexpr TMessage ecDemoFolderFailed{"ecDemoFolderFailed",
                                             "Cannot create the demo folder %s: %s"};
// Takes only the path and carries no reason.
inline constexpr TMessage ecDemoFileFailed{"ecDemoFileFailed", "Cannot write %s"};
// Takes the reason. Like the other setup failures, it states that nothing was changed.
inline constexpr TMessage ecDemoDataFailed{"ecDemoDataFailed",
                                           "The demo data failed, nothing was changed: %s"};

// Database statements: the bound on each statement, and the stop of the server
inline constexpr TMessage ecStatementTimeout{"ecStatementTimeout",
                                             "Zahteva je trajala predolgo. Poskusite znova."};
// Has no placeholder. Its timeout twin above also has none, and both ask the user to try again.
inline constexpr TMessage ecStatementCancelled{
    "ecStatementCancelled", "Strežnik se ustavlja, zahteva ni bila izvedena. Poskusite znova."};

// A caller's own query
inline constexpr TMessage ecQueryNotReadOnly{"ecQueryNotReadOnly",
                                             "Poizvedba sme samo brati podatke."};
// Has no placeholder. It demands a single statement.
inline constexpr TMessage ecQueryOneStatement{"ecQueryOneStatement",
                                              "Poizvedba mora biti en sam stavek."};
// Has no placeholder.
inline constexpr TMessage ecQueryEmpty{"ecQueryEmpty", "Poizvedba je prazna."};
// Takes the name of the data that may not be read.
inline constexpr TMessage ecQueryHiddenData{"ecQueryHiddenData",
                                            "Poizvedba ne sme brati podatkov %s."};
// Takes the name of the function that may not be called.
inline constexpr TMessage ecQueryFunction{"ecQueryFunction",
                                          "Poizvedba ne sme klicati funkcije %s."};
// Takes the byte limit as text. The next entry has the same form for a single value.
inline constexpr TMessage ecQueryResultTooLarge{
    "ecQueryResultTooLarge", "Rezultat poizvedbe je večji od %s bajtov. Omejite poizvedbo."};
// Takes the byte limit for one value.
inline constexpr TMessage ecQueryValueTooLarge{
    "ecQueryValueTooLarge", "Poizvedba ustvari vrednost, večjo od %s bajtov. Omejite poizvedbo."};
// Takes the maximum length of the query text, in bytes.
inline constexpr TMessage ecQueryTextTooLong{"ecQueryTextTooLong",
                                             "Besedilo poizvedbe je daljše od %s bajtov."};
// How many run at once: one per user, a few in all; a call past either is refused at once.
inline constexpr TMessage ecQueryAlreadyRunning{
    "ecQueryAlreadyRunning", "Vaša prejšnja poizvedba še teče. Poskusite znova, ko se konča."};
// Takes the limit on how many run at once. The text asks the user to try again after a few
// seconds.
inline constexpr TMessage ecQueriesAtLimit{
    "ecQueriesAtLimit",
    "Strežnik že izvaja največ poizvedb hkrati (%s). Poskusite znova čez nekaj sekund."};

// Clients
inline constexpr TMessage ecUnknownConsentCode{"ecUnknownConsentCode",
                                               "Neznana koda soglasja '%s'."};
// Takes two arguments: the field name, then the maximum number of characters.
inline constexpr TMessage ecValueTooLong{"ecValueTooLong",
                                         "Vrednost polja %s je predolga (največ %s znakov)."};

// Investor profile
inline constexpr TMessage ecTextVprasalnikDa{"ecTextVprasalnikDa", "DA"};
// Has the same text as ecTextNe further down, but under a different code. Editing one leaves the
// other unchanged.
inline constexpr TMessage ecTextVprasalnikNe{"ecTextVprasalnikNe", "NE"};
// Has no placeholder.
inline constexpr TMessage ecInternalErrorIdVprasanja{"ecInternalErrorIdVprasanja",
                                                     "INTERNAL ERROR : IdVprasanja!"};
// Has no placeholder. It asks for all questions to be answered.
inline constexpr TMessage ecReqestVsaVprasanja{"ecReqestVsaVprasanja",
                                               "Prosim, odgovorite na vsa vprašanja."};
// Takes the question limit as text.
inline constexpr TMessage ecProfileTooManyQuestions{"ecProfileTooManyQuestions",
                                                    "Vprašalnik ima več kot %s vprašanj."};
// Takes the question first, then the limit on its answers.
inline constexpr TMessage ecProfileTooManyEntries{"ecProfileTooManyEntries",
                                                  "Vprašanje %s ima več kot %s odgovorov."};
// Takes the character limit that applies after each question or answer.
inline constexpr TMessage ecProfileTextTooLong{
    "ecProfileTextTooLong",
    "Besedilo vprašalnika je predolgo (za vsakim vprašanjem ali odgovorom največ %s znakov)."};
// Takes the client key that was not found.
inline constexpr TMessage ecProfileUnknownClient{"ecProfileUnknownClient",
                                                 "Stranka %s ne obstaja."};
// A chosen option must be one of its question's: another's would score that question with
// the other's points, an unknown one would count the question answered with none.
inline constexpr TMessage ecProfileUnknownOption{"ecProfileUnknownOption",
                                                 "Odgovor %s ni med možnostmi vprašanja %s."};

// Contracts: kinds, states, markets and the texts of their display fields
inline constexpr TMessage ecTextTrgovanje{"ecTextTrgovanje", "TRGOVANJE"};
// The kind, state and market labels have no placeholders and are meant to be shown as they are.
inline constexpr TMessage ecTextTrzenjeSkladov{"ecTextTrzenjeSkladov", "TRŽENJE SKLADOV"};
inline constexpr TMessage ecTextGospodarjenje{"ecTextGospodarjenje", "GOSPODARJENJE"};
inline constexpr TMessage ecTextLastniPortfelj{"ecTextLastniPortfelj", "LASTNI PORTFELJ"};
// This entry and the next three are lowercase English words, unlike the Slovenian labels next to
// them.
inline constexpr TMessage ecTextActive{"ecTextActive", "active"};
inline constexpr TMessage ecTextClosed{"ecTextClosed", "closed"};
inline constexpr TMessage ecTextMarket{"ecTextMarket", "market"};
inline constexpr TMessage ecTextFund{"ecTextFund", "fund"};
// These two have the same texts as the questionnaire's yes and no entries, but separate codes.
inline constexpr TMessage ecTextDa{"ecTextDa", "DA"};
inline constexpr TMessage ecTextNe{"ecTextNe", "NE"};
// Has no placeholder. The next entry is its counterpart.
inline constexpr TMessage ecTextDomacTrg{"ecTextDomacTrg", "Domač trg"};
inline constexpr TMessage ecTextTujiTrgi{"ecTextTujiTrgi", "Tuji trgi"};
// Takes the unknown state value, quoted.
inline constexpr TMessage ecUnknownPogState{"ecUnknownPogState", "Neznano stanje pogodbe '%s'."};

// Order packages: authorised persons and money accounts, and their transfer to the contract
inline constexpr TMessage ecWarningPoobOsbVnesena{"ecWarningPoobOsbVnesena",
                                                  "Pooblaščena oseba je že vnešena."};
// Has no placeholder. The next entry has the same form for a different key.
inline constexpr TMessage ecInternalErrorIdNetPaket{"ecInternalErrorIdNetPaket",
                                                    "INTERNAL ERROR! IdNetPaket not found."};
inline constexpr TMessage ecInternalErrorIdPog{"ecInternalErrorIdPog",
                                               "INTERNAL ERROR! IdPog not found."};
// Takes the account number that already exists.
inline constexpr TMessage ecWarningRacunExists{"ecWarningRacunExists", "Račun %s že obstaja."};
// The label texts here have no placeholders.
inline constexpr TMessage ecTextTransakcijskiRacun{"ecTextTransakcijskiRacun",
                                                   "TRANSAKCIJSKI RAČUN"};
inline constexpr TMessage ecTextPooblOseba{"ecTextPooblOseba", "Poobl. oseba"};
inline constexpr TMessage ecTextKomitent{"ecTextKomitent", "Komitent"};
// The payment reference (model and reference number) of a package account
inline constexpr TMessage ecSklicPrazen{"ecSklicPrazen", "Napaka prazen Sklic."};
// The reference checks have no placeholders, except the total-length check just below.
inline constexpr TMessage ecSklicModel{"ecSklicModel", "Napačen Modul v Sklicni številki."};
// Takes only the actual length. The limit of 20 is fixed in the text, so a check with a different
// limit also needs this text changed.
inline constexpr TMessage ecSklicPredolg{
    "ecSklicPredolg",
    "Napačen sklic. Sklic je predolg. Dolžina je %s pri dovoljeni dolžini do 20 znakov."};
// Has no placeholder. The allowed characters are fixed in the text.
inline constexpr TMessage ecSklicZnaki{"ecSklicZnaki",
                                       "Napačen sklic. Dovoljene so le številke in vezaj."};
// Has no placeholder.
inline constexpr TMessage ecSklicVezajRob{
    "ecSklicVezajRob", "Napačen sklic. Na prvem ali zadnjem mestu ne sme biti vezaja."};
// Has no placeholder.
inline constexpr TMessage ecSklicDvaVezaja{"ecSklicDvaVezaja",
                                           "Napačen sklic. Dva vezaja skupaj nista dovoljena."};
// Has no placeholder. The maximum of three groups is fixed in the text.
inline constexpr TMessage ecSklicTrijeSklopi{"ecSklicTrijeSklopi",
                                             "Napačen sklic. Dovoljeni so največ trije sklopi."};
// Has no placeholder. Both group-length limits (12, or 13 for model 12) are fixed in the text.
inline constexpr TMessage ecSklicSklopPredolg{
    "ecSklicSklopPredolg",
    "Napačen sklic. Eden od sklopov sklica je predolg. (Dolžina Sklopa <=12 oz. <=13 pri "
    "Modulu 12)."};
// This and the next three entries state, with no placeholder, how many groups the model requires.
inline constexpr TMessage ecSklicVsiTrije{"ecSklicVsiTrije",
                                          "Napačen sklic. Potrebni so vsi trije sklopi v sklicu."};
inline constexpr TMessage ecSklicVsajDva{"ecSklicVsajDva",
                                         "Napačen sklic. Potrebna sta vsaj dva sklopa v sklicu."};
inline constexpr TMessage ecSklicLeEden{"ecSklicLeEden",
                                        "Napačen sklic. Dovoljen je le en sklov v sklicu."};
inline constexpr TMessage ecSklicMoraBitiPrazen{"ecSklicMoraBitiPrazen",
                                                "Napačen sklic. Sklic mora biti prazen."};
// Has no placeholder. It reports a wrong check digit.
inline constexpr TMessage ecSklicKontrolna{"ecSklicKontrolna",
                                           "Napaka. Napačna kontrolna številka v sklicu."};

// Securities: lists of codes and sort orders that callers pass as SQL text
inline constexpr TMessage ecBadCodeList{"ecBadCodeList", "Neveljaven seznam šifer: %s"};
// Takes the rejected text. The entry above takes a rejected code list in the same way.
inline constexpr TMessage ecBadSortOrder{"ecBadSortOrder", "Neveljaven vrstni red: %s"};
// The listing classes of instrument kinds
inline constexpr TMessage ecTextDelnice{"ecTextDelnice", "Delnice"};
// These listing labels have no placeholders.
inline constexpr TMessage ecTextObveznice{"ecTextObveznice", "Obveznice"};
inline constexpr TMessage ecTextOstalo{"ecTextOstalo", "Ostalo"};

// Order packages
inline constexpr TMessage ecWarningPapirPrenosREG{"ecWarningPapirPrenosREG",
                                                  "Za papir %s ni vnešen prenos iz reg. računa !"};
// This and the next two entries have no placeholders. Each names one choice that was not made.
inline constexpr TMessage ecWarningSfDjvNotSelected{"ecWarningSfDjvNotSelected",
                                                    "Dejavnost ni izbrana !"};
inline constexpr TMessage ecWarningTipRacunaNotSelected{"ecWarningTipRacunaNotSelected",
                                                        "Tip računa ni izbran !"};
inline constexpr TMessage ecWarningTransNisoObd{"ecWarningTransNisoObd",
                                                "Vse transakcije še niso obdelane !"};
// An order refused without a reason.
inline constexpr TMessage ecErrorOpomba{"ecErrorOpomba", "Napaka! Vpisati je potrebno opombo."};
// The package statuses.
inline constexpr TMessage ecTextPaketNov{"ecTextPaketNov", "Nov"};
// The package status labels have no placeholders.
inline constexpr TMessage ecTextPaketVneseno{"ecTextPaketVneseno", "Vneseno"};
inline constexpr TMessage ecTextPaketPoslano{"ecTextPaketPoslano", "Poslano"};
inline constexpr TMessage ecTextPaketVObdelavi{"ecTextPaketVObdelavi", "V obdelavi"};
inline constexpr TMessage ecTextPaketObdelano{"ecTextPaketObdelano", "Obdelano"};
// The groups of order kinds, and of third-right kinds, that a package's summary names.
inline constexpr TMessage ecTextGrpOtvoritev{"ecTextGrpOtvoritev", "Otvoritev trg. računa"};
// Several group labels have the same texts as the order-kind labels further down, such as
// ecTextTrnN. Their codes differ, so each can be changed on its own.
inline constexpr TMessage ecTextGrpNakupVP{"ecTextGrpNakupVP", "Nakup VP"};
inline constexpr TMessage ecTextGrpProdajaVP{"ecTextGrpProdajaVP", "Prodaja VP"};
inline constexpr TMessage ecTextGrpPrenosVP{"ecTextGrpPrenosVP", "Prenos VP"};
inline constexpr TMessage ecTextGrpZastavaVP{"ecTextGrpZastavaVP", "Zastava VP"};
inline constexpr TMessage ecTextGrpPrevzemVP{"ecTextGrpPrevzemVP", "Prevzem VP"};
inline constexpr TMessage ecTextGrpNakupTS{"ecTextGrpNakupTS", "Nakup TS"};
inline constexpr TMessage ecTextGrpProdajaTS{"ecTextGrpProdajaTS", "Prodaja TS"};
inline constexpr TMessage ecTextGrpPristopnaIzjava{"ecTextGrpPristopnaIzjava", "Pristopna izjava"};
inline constexpr TMessage ecTextGrpPrestop{"ecTextGrpPrestop", "Prestop med skladi"};
inline constexpr TMessage ecTextGrpPreklic{"ecTextGrpPreklic", "Preklic naročila"};
inline constexpr TMessage ecTextGrpSprememba{"ecTextGrpSprememba", "Sprememba naročila"};
// The third-right labels have no placeholders.
inline constexpr TMessage ecTextPtZastavaFI{"ecTextPtZastavaFI", "Zastava FI"};
inline constexpr TMessage ecTextPtZastavaP{"ecTextPtZastavaP", "Zastava P"};
inline constexpr TMessage ecTextPtUzitek{"ecTextPtUzitek", "Užitek"};
inline constexpr TMessage ecTextPtPredkupna{"ecTextPtPredkupna", "Predkupna p."};
inline constexpr TMessage ecTextPtPrepoved{"ecTextPtPrepoved", "Prepoved razpolaganja"};
inline constexpr TMessage ecTextPtOdkupna{"ecTextPtOdkupna", "Odkupna p."};
// Begins with a hyphen and has no placeholder.
inline constexpr TMessage ecTextPtIzbris{"ecTextPtIzbris", "-izbris"};
// Third rights: an accepted entry is carried into the register once.
inline constexpr TMessage ecPtZePrenesen{"ecPtZePrenesen",
                                         "Vpis tretje pravice %s je že prenesen v register."};
// Takes the right that is already removed. The entry above takes the entry that was already
// transferred.
inline constexpr TMessage ecPtZeIzbrisana{"ecPtZeIzbrisana",
                                          "Pravica %s je v registru že izbrisana."};
// Orders: the checks of a save, in the order they run.
inline constexpr TMessage ecWarningVPNotSelected{"ecWarningVPNotSelected", "VP ni izbran !"};
// Has no placeholder. The next entry takes one argument, and the one after it takes none.
inline constexpr TMessage ecWarningPristopnaIzjava1{"ecWarningPristopnaIzjava1",
                                                    "Pristopna izjava je že vnešena."};
inline constexpr TMessage ecWarningPristopnaIzjava2{"ecWarningPristopnaIzjava2",
                                                    "Pristopna izjava že obstaja %s!"};
inline constexpr TMessage ecWarningPristopnaIzjava3{"ecWarningPristopnaIzjava3",
                                                    "Pristopna izjava ne obstaja."};
// Has no placeholder. It requires a lot count greater than 0.
inline constexpr TMessage ecWarningStevLot0{"ecWarningStevLot0",
                                            "Število lotov mora biti večje od 0 !"};
// Has no placeholder.
inline constexpr TMessage ecWarningVredNrc{"ecWarningVredNrc",
                                           "Vrednostno naročilo mora biti večje od 0 !"};
// Has no placeholder. Unlike the checks around it, this one allows 0.
inline constexpr TMessage ecWarningProv0{"ecWarningProv0",
                                          "Provizija mora biti večja ali enaka 0 !"};
// Has no placeholder.
inline constexpr TMessage ecWarningVPNOtFound{"ecWarningVPNOtFound", "Ne najdem VP !"};
inline constexpr TMessage ecWarningVPNakupNotSelected{"ecWarningVPNakupNotSelected",
                                                      "VP za nakup ni izbran !"};
// Has no placeholder. It refuses a buy of the same security that is being sold.
inline constexpr TMessage ecWarningVPNakupProdaja{"ecWarningVPNakupProdaja",
                                                  "VP za nakup je enak VP za prodajo !"};
// Has no placeholder. It requires a price greater than 0.
inline constexpr TMessage ecWarningCena0{"ecWarningCena0", "Cena mora biti večja od 0 !"};
// Has no placeholder.
inline constexpr TMessage ecWarningRokVeljavnosti{"ecWarningRokVeljavnosti",
                                                  "Rok veljavnosti ni pravilen !"};
// A term order entered before the euro changeover may not run past it.
inline constexpr TMessage ecWarningRokEuro{
    "ecWarningRokEuro",
    "Terminska naročila na domačem trgu presegajo mejni datum prehoda na Euro."};
// Has no placeholder.
inline constexpr TMessage ecWarningMinStLot0{"ecWarningMinStLot0",
                                             "Min. št. lotov mora biti večje od 0 !"};
// Has no placeholder. It compares the minimum lot count against the lot count.
inline constexpr TMessage ecWarningMinStLot{"ecWarningMinStLot",
                                            "Min. št. lotov presega št. lotov !"};
// Has no placeholder. Like the commission check, it allows 0.
inline constexpr TMessage ecWarningAvans0{"ecWarningAvans0", "Avans mora biti večji ali enak 0 !"};
// This and the next four entries name one required field or choice each, without a placeholder.
inline constexpr TMessage ecErrorSelectKomitent{"ecErrorSelectKomitent",
                                                "Napaka! Izbrati je potrebno komitenta."};
inline constexpr TMessage ecErrorSelectTrgRac{"ecErrorSelectTrgRac",
                                              "Napaka! Izbrati je potrebno trgovalni račun."};
inline constexpr TMessage ecErrorImePriimek{"ecErrorImePriimek",
                                             "Napaka! Ime in Priimek je obvezen."};
inline constexpr TMessage ecErrorNaslov{"ecErrorNaslov", "Napaka! Naslov je obvezen."};
inline constexpr TMessage ecErrorTrgRac{"ecErrorTrgRac", "Napaka! Trgovalni račun je obvezen."};
inline constexpr TMessage ecErrorSelectClan{"ecErrorSelectClan",
                                             "Napaka! Izbira člana je obvezna."};
// Takes two arguments, and the text puts a CR LF between them, so the message spans two lines.
inline constexpr TMessage ecInformGetVltDec{"ecInformGetVltDec", "TNETNRCBODM.GetVltDec:%s\r\n%s"};
// Orders: the notes of revisions.
inline constexpr TMessage ecInformSaveNrc{"ecInformSaveNrc", "Sprememba naročila."};
// The revision notes have no placeholders.
inline constexpr TMessage ecInformNewNrc{"ecInformNewNrc", "Novo naročilo - sprememba."};
inline constexpr TMessage ecInformCancelNrc{"ecInformCancelNrc", "Preklic naročila."};
// A revision of an order that is not a live buy or sell order, or was revised already.
inline constexpr TMessage ecWarningNiStornirljivo{
    "ecWarningNiStornirljivo",
    "Preklicati ali spremeniti je mogoče le vneseno ali potrjeno naročilo nakupa ali prodaje, "
    "ki še ni spremenjeno, preklicano ali zavrnjeno !"};
// Orders: the display texts.
inline constexpr TMessage ecInformCena{"ecInformCena", "%s cena: %s"};
// These display texts take a leading %s before their label. ecInformLotov3 takes three arguments,
// and the other two take two.
inline constexpr TMessage ecInformVeljaDo{"ecInformVeljaDo", "%s velja do: %s"};
inline constexpr TMessage ecInformLotov1{"ecInformLotov1", "%s lotov: %s"};
inline constexpr TMessage ecInformLotov2{"ecInformLotov2", "%s lotov %s"};
inline constexpr TMessage ecInformLotov3{"ecInformLotov3", "%s lotov %s za %s"};
// Has no placeholder. The next entry is its opposite.
inline constexpr TMessage ecInformPredcasnaDosp{"ecInformPredcasnaDosp",
                                                "Predčasna dospelost je mogoča"};
inline constexpr TMessage ecWarningPredcasnaDosp{"ecWarningPredcasnaDosp",
                                                 "Ni predčasne dospelosti"};
// Has no placeholder.
inline constexpr TMessage ecTextKDD{"ecTextKDD", "KDD"};
// Has no placeholder.
inline constexpr TMessage ecTextPtzOpis{"ecTextPtzOpis", "Prva privatizacijska prodaja"};
// The order kinds, statuses and owner roles.
inline constexpr TMessage ecTextTrnO{"ecTextTrnO", "Otvoritev trg. računa"};
// The order-kind texts have no placeholders, and several repeat the group labels above under other
// codes.
inline constexpr TMessage ecTextTrnN{"ecTextTrnN", "Nakup VP"};
inline constexpr TMessage ecTextTrnP{"ecTextTrnP", "Prodaja VP"};
inline constexpr TMessage ecTextTrnPlus{"ecTextTrnPlus",
                                         "Prenos iz registrskega na trgovalni račun"};
// This and the next entry have no placeholders.
inline constexpr TMessage ecTextTrnb{"ecTextTrnb", "Prenos znotraj banke na komitenta"};
inline constexpr TMessage ecTextTrnMinus{"ecTextTrnMinus", "Prenos na drugo BPH"};
// ecTextTrny and ecTextTrnY differ only in letter case. Their codes differ in the same way, so a
// lookup that ignored case would mix them up.
inline constexpr TMessage ecTextTrny{"ecTextTrny", "Vpis zastave"};
inline constexpr TMessage ecTextTrnY{"ecTextTrnY", "Izbris zastave"};
inline constexpr TMessage ecTextTrnT{"ecTextTrnT", "Prevzem"};
inline constexpr TMessage ecTextTrnS{"ecTextTrnS", "Nakup TS"};
inline constexpr TMessage ecTextTrns{"ecTextTrns", "Prodaja TS"};
// Has no placeholder.
inline constexpr TMessage ecTextTrnI{"ecTextTrnI", "Pristopna izjava"};
inline constexpr TMessage ecTextTrnX{"ecTextTrnX", "Prestop med skladi"};
inline constexpr TMessage ecTextTrnQ{"ecTextTrnQ", "Preklic naročila"};
inline constexpr TMessage ecTextTrnC{"ecTextTrnC", "Sprememba naročila"};
inline constexpr TMessage ecTextGrpPravice3{"ecTextGrpPravice3", "Pravice tretjih"};
// The order status labels have no placeholders. ecTextNrcNov and ecTextNrcVneseno repeat package
// status texts under their own codes.
inline constexpr TMessage ecTextNrcNov{"ecTextNrcNov", "Nov"};
inline constexpr TMessage ecTextNrcVneseno{"ecTextNrcVneseno", "Vneseno"};
inline constexpr TMessage ecTextNrcZavrnjeno{"ecTextNrcZavrnjeno", "Zavrnjeno"};
inline constexpr TMessage ecTextNrcPotrjeno{"ecTextNrcPotrjeno", "Potrjeno"};
inline constexpr TMessage ecTextNrcPrevzeto{"ecTextNrcPrevzeto", "Prevzeto od brokerja"};
inline constexpr TMessage ecTextNrcDelno{"ecTextNrcDelno", "Delno realizirano"};
inline constexpr TMessage ecTextNrcStornirano{"ecTextNrcStornirano", "Stornirano"};
inline constexpr TMessage ecTextNrcZapadlo{"ecTextNrcZapadlo", "Zapadlo"};
inline constexpr TMessage ecTextNrcRealizirano{"ecTextNrcRealizirano", "Realizirano"};
inline constexpr TMessage ecTextNrcSpremenjeno{"ecTextNrcSpremenjeno", "Spremenjeno"};
// The owner role labels have no placeholders.
inline constexpr TMessage ecTextDnsImetnik{"ecTextDnsImetnik", "Imetnik"};
inline constexpr TMessage ecTextDnsUpnik{"ecTextDnsUpnik", "Zastavni upnik"};
inline constexpr TMessage ecTextDnsDruga{"ecTextDnsDruga", "Druga oseba"};

// The branch's order-entry screen
inline constexpr TMessage ecWarningIzbiraTransakcije{"ecWarningIzbiraTransakcije",
                                                     "Potrebno je izbrati vrsto transakcije !"};
// Has no placeholder. It refuses entry of an order when the contract has no consent.
inline constexpr TMessage ecWarningNiSoglasja{
    "ecWarningNiSoglasja",
    "Za obstoječo pogodbo ne obstaja izrečno soglasje in naročila ni mogoče vnesti !"};
// Has no placeholder.
inline constexpr TMessage ecInternalErrorDadAruOsb{"ecInternalErrorDadAruOsb",
                                                   "INTERNAL ERROR DADARU->OSB!"};

// The branch's package screens: a listing's dates, and what the order list needs chosen
inline constexpr TMessage ecErrorStartDate{"ecErrorStartDate",
                                           "Začetni datum je večji od končnega."};
// This and the next two entries have no placeholders.
inline constexpr TMessage ecWarningKomitentNotSelected{"ecWarningKomitentNotSelected",
                                                       "Komitent ni izbran !"};
inline constexpr TMessage ecWarningTrgRacNotSelected{"ecWarningTrgRacNotSelected",
                                                     "Trgovalni račun ni izbran !"};
inline constexpr TMessage ecWarningDenRacNotSelected{"ecWarningDenRacNotSelected",
                                                     "Denarni račun ni izbran !"};

// The branch's order parties: a package account's bank, and what a third right's form
// must give
inline constexpr TMessage ecRequestBankaSelect{"ecRequestBankaSelect", "Banka ni izbrana !"};
// Contains a bare percent sign and no placeholder, so the one-argument Msg, which does no
// formatting, returns it as written.
inline constexpr TMessage ecPTDelezWarning{
    "ecPTDelezWarning", "Vpisan je previsok skupni delež! Največ je lahko 100%."};
// These form checks have no placeholders.
inline constexpr TMessage ecWarningPtVpNotSelected{"ecWarningPtVpNotSelected",
                                                   "Vrednostni papir ni izbran !"};
inline constexpr TMessage ecWarningPtLotNotEntered{"ecWarningPtLotNotEntered",
                                                   "Količina ni vnesena !"};
// Has no placeholder.
inline constexpr TMessage ecWarningPtDateNotEntered{"ecWarningPtDateNotEntered",
                                                    "Datum ni vnesen !"};

// The bank's client register
inline constexpr TMessage ecWarningSearchByName1{
    "ecWarningSearchByName1", "Pri iskanju po Priimku / Nazivu je potrebno vpisati vsaj dve črki."};
// Has no placeholder. Its twin above has the same two-letter minimum for the other search field.
inline constexpr TMessage ecWarningSearchByName2{
    "ecWarningSearchByName2", "Pri iskanju po Imenu je potrebno vpisati vsaj dve črki."};
// Takes the client key that was looked for.
inline constexpr TMessage ecErrorMissingKomitentInDadAru{"ecErrorMissingKomitentInDadAru",
                                                         "Komitent %s ne obstaja v DadAru-u."};
// Has no placeholder.
inline constexpr TMessage ecInternalErrorPrepisDadaru{
    "ecInternalErrorPrepisDadaru", "INTERNAL ERROR! Napaka pri prepisu iz DADARU vmesnika."};

// The branch's client screens
inline constexpr TMessage ecWarningKomitentNotFound{"ecWarningKomitentNotFound",
                                                    "Ne najdem komitenta !"};
// Has no placeholder.
inline constexpr TMessage ecWarningSektorizacijaNotFound{"ecWarningSektorizacijaNotFound",
                                                         "Ne najdem Sektorizacijo !"};

// The branch's printed documents: a document whose data are not stored yet (no client to
// print for, a third right not saved) is printed once the clerk has saved it.
inline constexpr TMessage ecRequestSaveData{"ecRequestSaveData",
                                            "Shrani podatke in ponovi tiskanje. "};

// The branch's investor-profile screens
inline constexpr TMessage ecInternalErrorSfOsb{"ecInternalErrorSfOsb",
                                               "INTERNAL ERROR [sfosb=null]!"};
// A questionnaire saved for a register key that names no client: it has nobody to belong to.
inline constexpr TMessage ecProfileNoClientForKrtBnk{
    "ecProfileNoClientForKrtBnk",
    "Stranka s šifro komitenta '%s' ne obstaja; vprašalnik ni shranjen."};

// Headquarters: confirming and refusing orders and third-right entries
inline constexpr TMessage ecWarningKDDStev{"ecWarningKDDStev", "KDD številka ni vpisana !"};
// Has no placeholder. The next entry also has none.
inline constexpr TMessage ecWarningBNTMissing{"ecWarningBNTMissing", "Manjka bonitetna skupina !"};
inline constexpr TMessage ecWarningTrgRacExists{
    "ecWarningTrgRacExists", "Trgovalni račun s to številko že obstaja v ZOR Mastru !"};
// Has no placeholder.
inline constexpr TMessage ecWarningPogNotCreated{"ecWarningPogNotCreated", "Pogodba ni kreirana!"};
// Has no placeholder.
inline constexpr TMessage ecWarningOtvTrg{"ecWarningOtvTrg",
                                          "Otvoritev trg. računa ni realizirana !"};
// A package's entered orders are confirmed together only after its account opening was
// confirmed on its own: that creates the contract the other orders go to.
inline constexpr TMessage ecWarningOtvTrgConfirm{
    "ecWarningOtvTrgConfirm", "Najprej potrdite transakcijo \"Otvoritev trg. računa!\""};
// An order or third-right entry that headquarters has already confirmed or refused (or
// that is past that): deciding it again would create a second contract or transfer.
inline constexpr TMessage ecWarningNrcZeObdelano{
    "ecWarningNrcZeObdelano",
    "Naročilo %s je že obdelano (status %s) in ga ni mogoče več potrditi ali zavrniti !"};
// Takes two arguments: the entry, then its status. This mirrors ecWarningNrcZeObdelano, which
// takes the order and its status.
inline constexpr TMessage ecWarningPtZeObdelan{
    "ecWarningPtZeObdelan",
    "Vpis tretje pravice %s je že obdelan (status %s) in ga ni mogoče več potrditi ali "
    "zavrniti !"};

// Security values: the coupon engine and the trade calculator. Their texts carry the
// security and the date they failed for.
inline constexpr TMessage ecObrestiNotSupported{"EObresti",
                                                "Izracun obresti podanih na  %s mesecev ni podprt !"};
// Its code "EObresti" does not follow the identifier. The argument before "mesecev" is a count of
// months. Here the two arguments are the index, then the date.
inline constexpr TMessage ecErrorMissingIndex{"ecErrorMissingIndex", "Manjka index %s z dne %s."};
// Takes two arguments: the security, then the date.
inline constexpr TMessage ecErrorMissingTheoretical{"ecErrorMissingTheoretical",
                                                    "Manjka teoretična vrednost VP = %s na dan %s."};
// The %d takes the id as text.
inline constexpr TMessage ecErrorMissingVPId{"ecErrorMissingVPId", "Manjka VP. Id = %d."};
// This and the next two entries take the security or the id as their only argument.
inline constexpr TMessage ecErrorMissingEnGlVP{"ecErrorMissingEnGlVP",
                                               "Manjka enota glavnice. VP = %s."};
inline constexpr TMessage ecErrorMissingNomValVP{"ecErrorMissingNomValVP",
                                                 "Manjka nominalna valuta. VP = %s."};
inline constexpr TMessage ecErrorMissingFinId{"ecErrorMissingFinId",
                                              "Manjka financni instrument. Id = %s."};
// Takes two arguments: the date first, then the security.
inline constexpr TMessage ecErrorMissingGlavVPDan{
    "ecErrorMissingGlavVPDan", "Manjka glavnica VP z dne %s za preracun tecaja. VP = %s."};
// Takes two arguments: the date first, then the security.
inline constexpr TMessage ecErrorMissingKuponDan{"ecErrorMissingKuponDan",
                                                 "Manjka kupon št. z dne %s,  Vp = %s."};
// Takes two arguments: the coupon number first, then the security.
inline constexpr TMessage ecErrorMissingMejeKupona{"ecErrorMissingMejeKupona",
                                                   "Manjkajo meje obračuna kupona št. %d, Vp = %s."};
// Takes two arguments in the opposite order to the entry above: the security first, then the
// coupon number.
inline constexpr TMessage ecErrorMissingNacObrKupon{"ecErrorMissingNacObrKupon",
                                                    "Manjka nacin obracuna VP. Vp = %s, št.kupona = %d"};
// Takes two arguments: the coupon number, then the security.
inline constexpr TMessage ecErrorMissingGlavKupon{"ecErrorMissingGlavKupon",
                                                  "Manjka glavnica kupona št. %d, Vp = %s."};
// Takes the security.
inline constexpr TMessage ecErrorMissingFirstKup{"ecErrorMissingFirstKup",
                                                 "Manjka prvi kupon za papir %s !"};
// Takes three arguments in the order of the labels in the text.
inline constexpr TMessage ecErrorMissingTecajValuteDan{
    "ecErrorMissingTecajValuteDan", "Manjka tecaj valute. Tecaj = %s. Valuta = %s. Datum = %s. "};
// A division or power the rules leave unguarded (a sale with a commission of 100 %, an
// index or rate below -100 %): the amount does not exist, so the computation stops.
inline constexpr TMessage ecErrorValueNotComputable{"ecErrorValueNotComputable",
                                                    "Vrednosti ni mogoče izračunati: %s."};

// Security values of the depository valuation, and the valuation's prices and rates.
inline constexpr TMessage ecErrorMissingVP{"ecErrorMissingVP", "Manjka VP."};
// The valuation texts here have no placeholders. Each names one missing input.
inline constexpr TMessage ecErrorMissingEnGl{"ecErrorMissingEnGl", "Manjka enota glavnice."};
inline constexpr TMessage ecErrorMissingNomVal{"ecErrorMissingNomVal", "Manjka nominalna valuta."};
inline constexpr TMessage ecErrorMissingFin{"ecErrorMissingFin", "Manjka financni instrument."};
inline constexpr TMessage ecErrorMissingGlavVP{"ecErrorMissingGlavVP", "Manjka glavnica VP"};
inline constexpr TMessage ecErrorMissingKupon{"ecErrorMissingKupon", "Manjka kupon."};
inline constexpr TMessage ecErrorMissingNacObrVP{"ecErrorMissingNacObrVP",
                                                 "Manjka nacin obracuna VP."};
inline constexpr TMessage ecErrorMissingGlavKup{"ecErrorMissingGlavKup", "Manjka glavnica kupona."};
inline constexpr TMessage ecErrorMissingPrviKupon{"ecErrorMissingPrviKupon", "Manjka prvi kupon."};
// Takes three arguments: a leading text before the two key values, shown under the labels SfVp and
// SfKpn.
inline constexpr TMessage ecErrorSfVPSfKpn{"ecErrorSfVPSfKpn", "%s SfVp = %s, SfKpn = %s"};
// Has no placeholder, unlike ecErrorMissingIndex, which takes the index and date.
inline constexpr TMessage ecErrorMissingIndexPlain{"ecErrorMissingIndexPlain", "Manjka index"};
// Has no placeholder.
inline constexpr TMessage ecErrorMissingTecajVP{"ecErrorMissingTecajVP", "Manjka tečaj Vp."};
// Has no placeholder, unlike ecErrorMissingTecajValuteDan, which takes three arguments.
inline constexpr TMessage ecErrorMissingTecajVal{"ecErrorMissingTecajVal", "Manjka tecaj valute."};

// The client portal
inline constexpr TMessage ecErrorFunctionNotSupported{"ecErrorFunctionNotSupported",
                                                      "Function not supported !"};
// Has no placeholder.
inline constexpr TMessage ecErrorPretvPod{"ecErrorPretvPod", "Napaka pri pretvorbi podatkov."};
// Has no placeholder.
inline constexpr TMessage ecErrorNoPog{"ecErrorNoPog", "Ni pogodbe!"};
inline constexpr TMessage ecTextKonzervatinoUpravljanje{"ecTextKonzervatinoUpravljanje",
                                                        "Konzervativno upravljanje"};
// The management-style labels have no placeholders.
inline constexpr TMessage ecTextVroceUpravljanje{"ecTextVroceUpravljanje", "Vroče upravljanje"};
inline constexpr TMessage ecTextETFUpravljanje{"ecTextETFUpravljanje", "ETF upravljanje"};
// Takes the name of the request, unlike ecNotImplemented, which takes an operation.
inline constexpr TMessage ecPortalNotImplemented{"ecPortalNotImplemented",
                                                 "Request %s is not implemented yet"};
// A request document the portal cannot read; the portal shows these to its clients
// beside the requests' own Slovenian texts.
inline constexpr TMessage ecPortalMalformed{
    "ecPortalMalformed", "Zahteva ni pravilno oblikovan dokument XML: %s (mesto %s)."};
// Has no placeholder.
inline constexpr TMessage ecPortalDoctype{
    "ecPortalDoctype", "Zahteva ne sme vsebovati deklaracije tipa dokumenta (DOCTYPE)."};
// Takes the depth limit as text.
inline constexpr TMessage ecPortalTooDeep{"ecPortalTooDeep",
                                          "Zahteva gnezdi elemente globlje od %s ravni."};
// Takes the element limit as text.
inline constexpr TMessage ecPortalTooManyElements{"ecPortalTooManyElements",
                                                  "Zahteva ima več kot %s elementov."};
// Has no placeholder. It covers a root element with no request element inside.
inline constexpr TMessage ecPortalNoRequest{"ecPortalNoRequest",
                                            "Korenski element zahteve nima elementa zahteve."};
// Has no placeholder and does not show the refused address.
inline constexpr TMessage ecPortalPeerRefused{
    "ecPortalPeerRefused", "Calls to the portal interface are not allowed from this address"};
// Takes the rejected entry, quoted. The text names the two forms that are accepted.
inline constexpr TMessage ecPortalHostsInvalid{
    "ecPortalHostsInvalid", "PORTALHOSTS: '%s' is not an IP address or an address/prefix range"};

}  // namespace msg
}  // namespace zoras
