// Node's URL parser (ada) as one call that gives a URL or null. URL.parse came in Node 20.18
// and 22.1; Debian 12's Node 18 has only the constructor, which throws on failure.
export const parseUrl =
  URL.parse ??
  ((input, base) => {
    try {
      return new URL(input, base);
    } catch {
      return null;
    }
  });
