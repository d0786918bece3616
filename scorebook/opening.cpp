/*
 * Without an address the file is opened as a view; with one, the address is parsed, the password
 * looked up and the database opened, and a failure of either lookup is thrown as
 * record::StoreError.
 */
#include "opening.h"

#include "address.h"
#include "drill_list.h"
#include "pg_store.h"
#include "store.h"

namespace scorebook {

std::unique_ptr<record::Backend> openShown(record::Places const& places)
{
    if (places.address.empty())
        return std::make_unique<record::Store>(record::Store::view(places.database, practice::drills()));
    std::string error;
    std::optional<record::postgres::Address> const address = record::postgres::parseAddress(places.address, error);
    if (!address)
        throw record::StoreError(record::Fault::Failed, error);
    std::optional<record::postgres::Password> password = record::postgres::passwordFor({}, error);
    // The reason in error is worded to follow the address in one sentence.
    if (!password)
        throw record::StoreError(record::Fault::Refused, "the password of " + address->text + " " + error);
    return record::postgres::PgStore::open(*address,
        {.drills = practice::drills(),
            .ownRecord = false,
            .password = std::move(password->value),
            .application = "scorebook"});
}

} // namespace scorebook
