/*
 * Builds the instance object names by appending fixed suffixes to the identifier.
 */
#include "instance_names.h"

InstanceNames instance_names(std::string_view identifier) {
    std::string id(identifier);
    return InstanceNames{id + "-sim", id + "-sic", id + "-siw"};
}
