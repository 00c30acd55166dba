/*
 * Carries the failure of a host call as an exception. The message goes to std::runtime_error, so
 * what() returns it, and the numeric code is kept beside it for callers that branch on the kind of
 * failure. The errors namespace holds the codes such callers compare with Number().
 */
#pragma once
// The failure of a host automation call: Access's (or DAO's) error number and its message.
#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
 public:
  // Because the message goes to the base class, a handler that catches std::runtime_error or
  // std::exception still gets the text through what(), but not the number.
  HostError(int number, const std::string& message)
      : std::runtime_error(message), number_(number) {}
  // Callers test this against the constants below, for example Number() == errors::kDuplicateKey,
  // rather than matching the message text.
  int Number() const { return number_; }

 private:
  // Set only in the constructor and never changed afterwards, so a copied or rethrown error keeps
  // the same number.
  int number_;
};

// The error numbers the host raises and callers may test for (Access's and DAO's numbers).
namespace errors {
// These are plain int constants rather than an enum, so a HostError can carry any number the host
// raises, including one with no name here.
inline constexpr int kOverflow = 6;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kWrongTypeOfArgument = 2498;
inline constexpr int kInvalidArgument = 3001;
inline constexpr int kTableExists = 3010;
inline constexpr int kObjectNotFound = 3011;
inline constexpr int kObjectExists = 3012;
inline constexpr int kUpdateWithoutAddNew = 3020;
inline constexpr int kNoCurrentRecord = 3021;
inline constexpr int kDuplicateKey = 3022;
inline constexpr int kFileNotFound = 3024;
inline constexpr int kNoTransaction = 3034;
inline constexpr int kReadOnly = 3027;
inline constexpr int kFileInUse = 3045;
inline constexpr int kTooFewParameters = 3061;
inline constexpr int kSyntaxInExpression = 3075;
inline constexpr int kInputTableNotFound = 3078;
inline constexpr int kInvalidSqlStatement = 3129;
inline constexpr int kSyntaxInFrom = 3131;
inline constexpr int kFieldTooSmall = 3163;
inline constexpr int kFieldDefinedTwice = 3191;
inline constexpr int kRelatedRecordsExist = 3200;
inline constexpr int kRelatedRecordRequired = 3201;
inline constexpr int kTableLocked = 3211;
inline constexpr int kInvalidOperation = 3219;
inline constexpr int kNotSupportedForObject = 3251;
inline constexpr int kInvalidFieldType = 3259;
inline constexpr int kNoFieldDefined = 3264;
inline constexpr int kItemNotFound = 3265;
inline constexpr int kPropertyNotFound = 3270;
inline constexpr int kPrimaryKeyExists = 3283;
inline constexpr int kIndexExists = 3284;
inline constexpr int kSyntaxInCreateTable = 3290;
inline constexpr int kFieldRequired = 3314;
inline constexpr int kZeroLengthNotAllowed = 3315;
inline constexpr int kUnrecognizedFormat = 3343;
inline constexpr int kRelationWithoutFields = 3366;
inline constexpr int kCannotAppend = 3367;
inline constexpr int kRelationFieldsMismatch = 3368;
inline constexpr int kFieldInRelation = 3369;
inline constexpr int kNoUniqueIndexForRelation = 3372;
inline constexpr int kRelationDataViolation = 3378;
inline constexpr int kInvalidFieldInIndex = 3409;
inline constexpr int kObjectInvalid = 3420;
inline constexpr int kDataTypeConversion = 3421;
inline constexpr int kUnsupportedSql = 3000;      // a statement outside the supported SQL subset
inline constexpr int kServerError = -2147217900;  // a server project's provider error
}  // namespace errors

}  // namespace host
