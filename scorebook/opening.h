#pragma once

// The record that scorebook shows, wherever it is kept, opened only to read it.

#include "backend.h"
#include "places.h"

#include <memory>

namespace scorebook {

// A file as record::Store::view() opens it, or a database as its readers open it,
// with the password of the file PGPASSFILE names or of the service's credential.
// Throws record::StoreError.
std::unique_ptr<record::Backend> openShown(record::Places const& places);

} // namespace scorebook
