// The investor profile `zorasctl demo` holds: a questionnaire of seven questions in two
// groups (a first question that asks whether the client answers at all, scored questions,
// an option that makes the next question unnecessary, an option completed with a free
// text, an open question), its answer options and points, five profile classes with the
// instrument groups that suit them, the classes of the groups that questions score, the
// instrument group of every demo security, and the answered questionnaires of the first
// five demo clients: one in each class, one left incomplete, each with its result in every
// instrument group. Every figure follows from the client's place in the list, so two demo
// databases hold the same rows.
#pragma once

#include "base/datetime.h"
#include "db/database.h"

namespace zoras {

// Inserts the questionnaire's definition and the demo clients' questionnaires (clients and
// securities already in the database) on the caller's connection and transaction; the
// keys of the stored questionnaires come from their sequences, so that those saved later
// follow them. Throws EDatabaseError when a row does not go in.
void InsertDemoProfile(TDbConnection& db, TDateTime today);

}  // namespace zoras
