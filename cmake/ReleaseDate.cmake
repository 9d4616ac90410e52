# lumora_release_dates(ISO_DATE): from the release's date as YYYY-MM-DD, sets
# LUMORA_RELEASE_DATE_CHANGELOG, the same day as a Debian changelog writes it
# ("Tue, 15 Dec 2026 00:00:00 +0000"). CMake formats only a timestamp, so the day is
# turned into seconds since 1970 (days from the civil date) and given to string(TIMESTAMP)
# as SOURCE_DATE_EPOCH, which it reads in place of the clock.
function(lumora_release_dates iso)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "the release date '${iso}' is not YYYY-MM-DD")
  endif()
  # Read before any other regular expression replaces the matches.
  set(year "${CMAKE_MATCH_1}")
  set(month "${CMAKE_MATCH_2}")
  set(day "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "^0" "" month "${month}")
  string(REGEX REPLACE "^0" "" day "${day}")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  # Days since 1970-01-01 in the proleptic Gregorian calendar, years counted from March.
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR seconds "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP changelog "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(LUMORA_RELEASE_DATE_CHANGELOG "${changelog}" PARENT_SCOPE)
endfunction()
