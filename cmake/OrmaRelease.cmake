# The release this tree makes, read from the head of its Debian changelog
# (packaging/debian/changelog.in): the Debian revision of the packages (ORMA_DEBIAN_REVISION) and the
# release date as YYYY-MM-DD (ORMA_RELEASE_DATE), which the manual pages and the AppStream metainfo
# carry too. The changelog's upstream version must be the project's version.
set(ORMA_DEBIAN_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in)
file(STRINGS ${ORMA_DEBIAN_CHANGELOG} orma_changelog)
list(GET orma_changelog 0 orma_changelog_head)
if(NOT orma_changelog_head MATCHES "^orma-admin-consent \\(([0-9.]+)-([0-9]+)\\) ")
    message(FATAL_ERROR "${ORMA_DEBIAN_CHANGELOG} must start with an entry for orma-admin-consent "
        "(VERSION-REVISION); it starts with \"${orma_changelog_head}\"")
endif()
if(NOT CMAKE_MATCH_1 VERSION_EQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The Debian changelog's newest entry is for ${CMAKE_MATCH_1}, the project is "
        "${PROJECT_VERSION}: add an entry for this version to ${ORMA_DEBIAN_CHANGELOG}")
endif()
set(ORMA_DEBIAN_REVISION ${CMAKE_MATCH_2})

# The newest entry's trailer: " -- Name <address>  Fri, 01 Jan 2027 00:00:00 +0000".
list(FILTER orma_changelog INCLUDE REGEX "^ -- ")
list(GET orma_changelog 0 orma_changelog_trailer)
if(NOT orma_changelog_trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "No date in the Debian changelog's line \"${orma_changelog_trailer}\"")
endif()
set(orma_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND orma_months ${CMAKE_MATCH_2} orma_month)
math(EXPR orma_month "${orma_month} + 1" OUTPUT_FORMAT DECIMAL)
if(orma_month LESS 10)
    set(orma_month 0${orma_month})
endif()
set(ORMA_RELEASE_DATE ${CMAKE_MATCH_3}-${orma_month}-${CMAKE_MATCH_1})
