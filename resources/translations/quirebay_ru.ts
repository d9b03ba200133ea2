<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>Two-panel file manager for the Sony eBook Reader PRS505: copies, converts and orders books and keeps the reader&apos;s collections.</source>
        <translation>Двухпанельный файловый менеджер для Sony eBook Reader PRS505: копирует, конвертирует и упорядочивает книги и поддерживает коллекции устройства.</translation>
    </message>
    <message>
        <source>Displays version information.</source>
        <translation>Показывает сведения о версии.</translation>
    </message>
    <message>
        <source>Treat DIR like a mounted volume: it is listed with the drives and searched for a reader. May be given several times.</source>
        <translation>Считать папку DIR подключённым томом: она отображается вместе с дисками, и в ней выполняется поиск устройства для чтения. Можно указать несколько раз.</translation>
    </message>
    <message>
        <source>Start on a sample reader (internal memory and SD card), created once in the data directory.</source>
        <translation>Запуск на демонстрационном устройстве (внутренняя память и SD-карта), которое создаётся один раз в папке данных.</translation>
    </message>
    <message>
        <source>Print the book information of each FILE and exit: one tab-separated line per file with path, kind, author, title, date (UTC) and size in bytes; tabs, line breaks and backslashes in a field are written as \t, \n, \r and \\. Exit status 1 when a file could not be read.</source>
        <translation>Вывести сведения о книге для каждого ФАЙЛА и выйти: по одной строке на файл с полями, разделёнными табуляцией: путь, тип, автор, название, дата (UTC) и размер в байтах; символы табуляции, переносы строк и обратные косые черты в поле записываются как \t, \n, \r и \\. Код завершения 1, если файл не удалось прочитать.</translation>
    </message>
    <message>
        <source>Convert the FB2 book IN (plain or zipped) into the EPUB book OUT and exit, printing the conversion&apos;s log. OUT must not exist yet. Exit status 1 when the book could not be converted; nothing is left at OUT then. The working files go to a private folder inside the configured EPUB temporary directory.</source>
        <translation>Преобразовать книгу FB2 IN (обычную или в zip-архиве) в книгу EPUB OUT и выйти, выведя журнал преобразования. Файл OUT не должен существовать. Код завершения 1, если книгу не удалось преобразовать; в этом случае по пути OUT ничего не остаётся. Рабочие файлы помещаются в отдельную папку внутри заданной временной папки EPUB.</translation>
    </message>
    <message>
        <source>Scan and create the collections of the reader volume at DIR without the window: finds its database (database/cache/media.xml or Sony Reader/database/cache.xml), runs the update with the stored settings, prints the log and writes the database back, keeping the previous file as .bak. Exit status 0 on success, 1 on failure (nothing written), 2 for a wrong command line.</source>
        <translation>Сканировать и создать коллекции тома устройства в DIR без открытия окна: находит его базу данных (database/cache/media.xml или Sony Reader/database/cache.xml), выполняет обновление с сохранёнными настройками, выводит журнал и записывает базу данных обратно, сохраняя предыдущий файл как .bak. Код завершения: 0 при успехе, 1 при ошибке (ничего не записано), 2 при неверной командной строке.</translation>
    </message>
    <message>
        <source>With --update: run the update and print its log, but write nothing.</source>
        <translation>С --update: выполнить обновление и вывести его журнал, но ничего не записывать.</translation>
    </message>
    <message>
        <source>With --update: take the settings from FILE, a configuration file exported by the program, for this run only; the stored settings stay as they are.</source>
        <translation>С --update: взять настройки из файла FILE, экспортированного программой, только для этого запуска; сохранённые настройки остаются без изменений.</translation>
    </message>
    <message>
        <source>Book files for --info; IN and OUT for --convert.</source>
        <translation>Файлы книг для --info; IN и OUT для --convert.</translation>
    </message>
    <message>
        <source>--volume: &quot;%1&quot; is not an existing directory.</source>
        <translation>--volume: «%1» не является существующей папкой.</translation>
    </message>
    <message>
        <source>--update takes one reader volume.</source>
        <translation>--update принимает один том устройства для чтения.</translation>
    </message>
    <message>
        <source>--update: &quot;%1&quot; is not an existing directory.</source>
        <translation>--update: «%1» не является существующей папкой.</translation>
    </message>
    <message>
        <source>--update cannot be combined with --info or --convert.</source>
        <translation>--update нельзя использовать вместе с --info или --convert.</translation>
    </message>
    <message>
        <source>--config needs a file name.</source>
        <translation>Для --config нужно указать имя файла.</translation>
    </message>
    <message>
        <source>--dry-run and --config are only taken with --update.</source>
        <translation>--dry-run и --config допускаются только вместе с --update.</translation>
    </message>
    <message>
        <source>--convert and --info cannot be combined.</source>
        <translation>--convert и --info нельзя использовать вместе.</translation>
    </message>
    <message>
        <source>--convert takes two files, IN and OUT.</source>
        <translation>--convert принимает два файла: IN и OUT.</translation>
    </message>
    <message>
        <source>FILE arguments are only taken with --info or --convert (first one: &quot;%1&quot;).</source>
        <translation>Аргументы FILE допускаются только вместе с --info или --convert (первый: «%1»).</translation>
    </message>
    <message>
        <source>Try --help for the options.</source>
        <translation>Список параметров: --help.</translation>
    </message>
    <message>
        <source>With --update: when the database does not load and its backup (.bak) does, put the backup back first, keeping the file that does not load as .damaged.</source>
        <translation>С --update: если база данных не загружается, а её резервная копия (.bak) загружается, сначала вернуть резервную копию, сохранив незагружающийся файл как .damaged.</translation>
    </message>
    <message>
        <source>--restore-backup is only taken with --update.</source>
        <translation>--restore-backup принимается только вместе с --update.</translation>
    </message>
    <message>
        <source>With --update: keep the collections made on the reader or by another program, less the books that are gone, whatever the settings say.</source>
        <translation>С --update: сохранить коллекции, созданные на устройстве или другой программой (без книг, которых больше нет), что бы ни говорили настройки.</translation>
    </message>
    <message>
        <source>--keep-other-collections is only taken with --update.</source>
        <translation>--keep-other-collections принимается только вместе с --update.</translation>
    </message>
</context>
<context>
    <name>Config</name>
    <message>
        <source>Quirebay configuration</source>
        <translation>Настройки Quirebay</translation>
    </message>
    <message>
        <source>General 1</source>
        <translation>Общие 1</translation>
    </message>
    <message>
        <source>Selection with &quot;+&quot;</source>
        <translation>Выделение клавишей «+»</translation>
    </message>
    <message>
        <source>Also select directories</source>
        <translation>Выделять и каталоги</translation>
    </message>
    <message>
        <source>Select files only</source>
        <translation>Выделять только файлы</translation>
    </message>
    <message>
        <source>Selection mode</source>
        <translation>Способы выделения</translation>
    </message>
    <message>
        <source>Right mouse button</source>
        <translation>Правая кнопка мыши</translation>
    </message>
    <message>
        <source>Insert key</source>
        <translation>Клавиша Insert</translation>
    </message>
    <message>
        <source>Cntrl/left mouse button selection</source>
        <translation>Ctrl + левая кнопка мыши</translation>
    </message>
    <message>
        <source>Shift/left mouse button selection</source>
        <translation>Shift + левая кнопка мыши</translation>
    </message>
    <message>
        <source>Reports while copy/delete</source>
        <translation>Отчёт при копировании и удалении</translation>
    </message>
    <message>
        <source>HTML report (fancy and slow)</source>
        <translation>Отчёт в HTML (красиво, но медленно)</translation>
    </message>
    <message>
        <source>Debug info</source>
        <translation>Отладочная информация</translation>
    </message>
    <message>
        <source>Collect more debug information</source>
        <translation>Собирать больше отладочной информации</translation>
    </message>
    <message>
        <source>Confirmations</source>
        <translation>Подтверждения</translation>
    </message>
    <message>
        <source>Deleting non empty directories</source>
        <translation>Удаление непустых каталогов</translation>
    </message>
    <message>
        <source>Overwriting files</source>
        <translation>Перезапись файлов</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Maximal files in conf. screen</source>
        <translation>Наибольшее число файлов в окне подтверждения</translation>
    </message>
    <message>
        <source>General 2</source>
        <translation>Общие 2</translation>
    </message>
    <message>
        <source>Auxiliary windows behavior</source>
        <translation>Вспомогательные окна</translation>
    </message>
    <message>
        <source>Log (progress) window automatically disappears when everything is OK</source>
        <translation>Окно журнала (хода работы) закрывается само, если всё прошло успешно</translation>
    </message>
    <message>
        <source>Show the book&apos;s cover in the information frame</source>
        <translation>Показывать обложку книги в информационной строке</translation>
    </message>
    <message>
        <source>F9 action</source>
        <translation>Действие F9</translation>
    </message>
    <message>
        <source>Convert to EPUB</source>
        <translation>Преобразовывать в EPUB</translation>
    </message>
    <message>
        <source>Convert to LRF using FB2LRF utility</source>
        <translation>Преобразовывать в LRF программой FB2LRF</translation>
    </message>
    <message>
        <source>Hide files</source>
        <translation>Скрывать файлы</translation>
    </message>
    <message>
        <source>Colors</source>
        <translation>Цвета</translation>
    </message>
    <message>
        <source>Active panel</source>
        <translation>Активная панель</translation>
    </message>
    <message>
        <source>Regular foreground</source>
        <translation>Обычный текст</translation>
    </message>
    <message>
        <source>Regular backround</source>
        <translation>Обычный фон</translation>
    </message>
    <message>
        <source>Selected foreground</source>
        <translation>Текст выделенного</translation>
    </message>
    <message>
        <source>Selected background</source>
        <translation>Фон выделенного</translation>
    </message>
    <message>
        <source>Not active panel</source>
        <translation>Неактивная панель</translation>
    </message>
    <message>
        <source>Miscelaneous</source>
        <translation>Разное</translation>
    </message>
    <message>
        <source>Saved order</source>
        <translation>Порядок сохранён</translation>
    </message>
    <message>
        <source>Not saved order</source>
        <translation>Порядок не сохранён</translation>
    </message>
    <message>
        <source>External tools</source>
        <translation>Внешние программы</translation>
    </message>
    <message>
        <source>FB2 viewer</source>
        <translation>Просмотр FB2</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Обзор</translation>
    </message>
    <message>
        <source>LRF viewer</source>
        <translation>Просмотр LRF</translation>
    </message>
    <message>
        <source>eBook</source>
        <translation>Книга</translation>
    </message>
    <message>
        <source>Directory -&gt; Collection name replacement rule</source>
        <translation>Правило замены: каталог -&gt; имя коллекции</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>С учётом регистра</translation>
    </message>
    <message>
        <source>Greedy</source>
        <translation>Жадный поиск</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>FB2 file matching patterns</source>
        <translation>Шаблоны имён файлов FB2</translation>
    </message>
    <message>
        <source>UTF 8 / Latin1 transliteration</source>
        <translation>Транслитерация UTF-8 / Latin1</translation>
    </message>
    <message>
        <source>First letter of author</source>
        <translation>Первая буква автора</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Clear old transliteration</source>
        <translation>Удалять старую транслитерацию</translation>
    </message>
    <message>
        <source>Collections</source>
        <translation>Коллекции</translation>
    </message>
    <message>
        <source>eBook reader PRS505 root directory</source>
        <translation>Корневой каталог книг в памяти PRS505</translation>
    </message>
    <message>
        <source>SD card root directory</source>
        <translation>Корневой каталог книг на SD-карте</translation>
    </message>
    <message>
        <source>Concatenate nested directory names to collection name</source>
        <translation>Составлять имя коллекции из имён вложенных каталогов</translation>
    </message>
    <message>
        <source>Concatenate</source>
        <translation>Составлять</translation>
    </message>
    <message>
        <source>Separator:</source>
        <translation>Разделитель:</translation>
    </message>
    <message>
        <source>Collection for rest of books, which are not part of any other collection</source>
        <translation>Коллекция для книг, не вошедших ни в одну другую коллекцию</translation>
    </message>
    <message>
        <source>Create such collections</source>
        <translation>Создавать такие коллекции</translation>
    </message>
    <message>
        <source>PRS505:</source>
        <translation>PRS505:</translation>
    </message>
    <message>
        <source>SD card:</source>
        <translation>SD-карта:</translation>
    </message>
    <message>
        <source>Enumerate collections</source>
        <translation>Нумеровать коллекции</translation>
    </message>
    <message>
        <source>Create empty collections</source>
        <translation>Создавать пустые коллекции</translation>
    </message>
    <message>
        <source>Insert dummy book to empty collections</source>
        <translation>Добавлять в пустые коллекции книгу-заглушку</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Сортировка</translation>
    </message>
    <message>
        <source>Sort order</source>
        <translation>Порядок сортировки</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>По возрастанию</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>По убыванию</translation>
    </message>
    <message>
        <source>First sort criteria</source>
        <translation>Первый ключ сортировки</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Автор</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Replace for sort regular expression</source>
        <translation>Замена по регулярному выражению перед сортировкой</translation>
    </message>
    <message>
        <source>Second sort criteria</source>
        <translation>Второй ключ сортировки</translation>
    </message>
    <message>
        <source>Third sort criteria</source>
        <translation>Третий ключ сортировки</translation>
    </message>
    <message>
        <source>EPUB</source>
        <translation>EPUB</translation>
    </message>
    <message>
        <source>EPUB Styles</source>
        <translation>Стили EPUB</translation>
    </message>
    <message>
        <source>Edit default styles</source>
        <translation>Изменить стили по умолчанию</translation>
    </message>
    <message>
        <source>Temporary directory for EPUB creation</source>
        <translation>Временный каталог для создания EPUB</translation>
    </message>
    <message>
        <source>FB2LRF 1</source>
        <translation>FB2LRF 1</translation>
    </message>
    <message>
        <source>FB2LRF convertor</source>
        <translation>Конвертер FB2LRF</translation>
    </message>
    <message>
        <source>FB2LRF styles file</source>
        <translation>Файл стилей FB2LRF</translation>
    </message>
    <message>
        <source>Temporary directory for LRF creation</source>
        <translation>Временный каталог для создания LRF</translation>
    </message>
    <message>
        <source>Use the directory for resulting LRF, then copy them to destination</source>
        <translation>Создавать LRF в этом каталоге, затем копировать на место назначения</translation>
    </message>
    <message>
        <source>FB2LRF command line</source>
        <translation>Командная строка FB2LRF</translation>
    </message>
    <message>
        <source>%FB2LRF will be replaced by FB2LRF executable file</source>
        <translation>%FB2LRF заменяется исполняемым файлом FB2LRF</translation>
    </message>
    <message>
        <source>%STYLES will by replaced by styles file</source>
        <translation>%STYLES заменяется файлом стилей</translation>
    </message>
    <message>
        <source>%TEMP will be relaced by temp. directory</source>
        <translation>%TEMP заменяется временным каталогом</translation>
    </message>
    <message>
        <source>%INP will be replaced by input file</source>
        <translation>%INP заменяется входным файлом</translation>
    </message>
    <message>
        <source>%OUT will be replaced by output file</source>
        <translation>%OUT заменяется выходным файлом</translation>
    </message>
    <message>
        <source>FB2LRF 2</source>
        <translation>FB2LRF 2</translation>
    </message>
    <message>
        <source>Show FB2LRF details</source>
        <translation>Подробности работы FB2LRF</translation>
    </message>
    <message>
        <source>Show FB2LRF command line</source>
        <translation>Показывать командную строку FB2LRF</translation>
    </message>
    <message>
        <source>Show FB2LRF output only on error</source>
        <translation>Показывать вывод FB2LRF только при ошибке</translation>
    </message>
    <message>
        <source>Wine virtual drives mapping</source>
        <translation>Виртуальные диски Wine</translation>
    </message>
    <message>
        <source>Wine virtual drive (path) which maps to / directory</source>
        <translation>Виртуальный диск (путь) Wine, соответствующий каталогу /</translation>
    </message>
    <message>
        <source>Environment for FB2LRF</source>
        <translation>Окружение для FB2LRF</translation>
    </message>
    <message>
        <source>Override existing</source>
        <translation>Заменять существующие переменные</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NA</source>
        <translation>НЕТ</translation>
    </message>
    <message>
        <source>Select %1</source>
        <translation>Выбор: %1</translation>
    </message>
    <message>
        <source>LRF Viewer</source>
        <translation>программа просмотра LRF</translation>
    </message>
    <message>
        <source>FB2 Viewer</source>
        <translation>программа просмотра FB2</translation>
    </message>
    <message>
        <source>EPUB temp. directory</source>
        <translation>временный каталог EPUB</translation>
    </message>
    <message>
        <source>FB2LRF temp. directory</source>
        <translation>временный каталог FB2LRF</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>auhtor/title/data should appear only once</source>
        <translation>автор, название и дата должны встречаться по одному разу</translation>
    </message>
    <message>
        <source>Invalid environment syntax: should be VAR=VALUE pair</source>
        <translation>Ошибка в окружении: нужны пары ПЕРЕМЕННАЯ=ЗНАЧЕНИЕ</translation>
    </message>
    <message>
        <source>&lt;h3&gt;&lt;center&gt;&quot;Directory&quot; =&gt; &quot;collection name&quot; replacement&lt;/center&gt;&lt;/h3&gt;&lt;p&gt;If you leave this field empty collection names will exactly reflect corresponding directory names.&lt;/p&gt;&lt;p&gt;But you can replace some character from directory name to some other characters in collection names. The replacement syntax is:&lt;br&gt;&lt;br&gt; &lt;b&gt;s/&lt;font color=#0000FF&gt;regexp&lt;/font&gt;/&lt;font color=#0000FF&gt;replacement&lt;/font&gt;/&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Any character may be used as a delimiter instead of &quot;/&quot;. The syntax of regular expression is pretty much perl/sed like, so I won&apos;t explain it here. The only difference is usage of &lt;font color=#0000FF&gt;\1&lt;/font&gt; like patterns as part of replcement string instead of &lt;font color=#0000FF&gt;$1&lt;/font&gt;&lt;/p&gt;&lt;p&gt;More about Qt regular expressions - &lt;a href=https://doc.qt.io/qt-6/qregularexpression.html&gt;here&lt;/a&gt;&lt;/p&gt;Examples:&lt;br&gt;&lt;b&gt;s/_/ /&lt;/b&gt; - Change every underscore symbol to space&lt;br&gt;&lt;b&gt;s/Title_([^)]*)/\1/&lt;/b&gt; - Change Title_SOMETHING to SOMETHING&lt;br&gt;</source>
        <translation>&lt;h3&gt;&lt;center&gt;Замена «каталог» =&gt; «имя коллекции»&lt;/center&gt;&lt;/h3&gt;&lt;p&gt;Если оставить это поле пустым, имена коллекций будут в точности совпадать с именами каталогов.&lt;/p&gt;&lt;p&gt;Но можно заменить какие-то символы имени каталога другими символами в имени коллекции. Синтаксис замены:&lt;br&gt;&lt;br&gt; &lt;b&gt;s/&lt;font color=#0000FF&gt;регулярное выражение&lt;/font&gt;/&lt;font color=#0000FF&gt;замена&lt;/font&gt;/&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Вместо «/» разделителем может служить любой символ. Регулярные выражения записываются почти как в perl и sed, поэтому здесь они не описаны. Единственное отличие: в строке замены используются обозначения вида &lt;font color=#0000FF&gt;\1&lt;/font&gt;, а не &lt;font color=#0000FF&gt;$1&lt;/font&gt;&lt;/p&gt;&lt;p&gt;О регулярных выражениях Qt — &lt;a href=https://doc.qt.io/qt-6/qregularexpression.html&gt;здесь&lt;/a&gt;&lt;/p&gt;Примеры:&lt;br&gt;&lt;b&gt;s/_/ /&lt;/b&gt; — заменить каждый знак подчёркивания пробелом&lt;br&gt;&lt;b&gt;s/Title_([^)]*)/\1/&lt;/b&gt; — заменить Title_ЧТОУГОДНО на ЧТОУГОДНО&lt;br&gt;</translation>
    </message>
    <message>
        <source>The style sheet editor holds changes that were not saved.
Do you want to discard them?</source>
        <translation>В редакторе таблицы стилей есть несохранённые изменения.
Отказаться от них?</translation>
    </message>
    <message>
        <source>Copying</source>
        <translation>Копирование</translation>
    </message>
    <message>
        <source>Leave out files other systems leave (._*, .DS_Store, Thumbs.db)</source>
        <translation>Не копировать служебные файлы других систем (._*, .DS_Store, Thumbs.db)</translation>
    </message>
    <message>
        <source>Collections there are</source>
        <translation>Существующие коллекции</translation>
    </message>
    <message>
        <source>Rebuild: remove every collection and make them again from the folders</source>
        <translation>Пересоздать: удалить все коллекции и создать их заново по папкам</translation>
    </message>
    <message>
        <source>Keep collections made elsewhere (on the reader, by other programs)</source>
        <translation>Сохранять коллекции, созданные в другом месте (на устройстве, другими программами)</translation>
    </message>
    <message>
        <source>Read moved files back before removing the source</source>
        <translation>Перечитывать перемещённые файлы перед удалением источника</translation>
    </message>
</context>
<context>
    <name>DatabaseLock</name>
    <message>
        <source>Collection update</source>
        <translation>Обновление коллекций</translation>
    </message>
    <message>
        <source>Can&apos;t lock %1 for the update: %2</source>
        <translation>Не удалось заблокировать %1 для обновления: %2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>Another update of %1 is running. Try again when it has finished.</source>
        <translation>Уже идёт другое обновление %1. Повторите попытку, когда оно закончится.</translation>
    </message>
    <message>
        <source>the lock file keeps changing</source>
        <translation>файл блокировки всё время меняется</translation>
    </message>
</context>
<context>
    <name>EditCSS</name>
    <message>
        <source>EPUB style sheet</source>
        <translation>Таблица стилей EPUB</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Revert current editing</source>
        <translation>Отменить правку</translation>
    </message>
    <message>
        <source>Revert to default</source>
        <translation>Вернуть по умолчанию</translation>
    </message>
    <message>
        <source>The style sheet has been changed.
Do you want to keep the changes?</source>
        <translation>Таблица стилей изменена.
Сохранить изменения?</translation>
    </message>
</context>
<context>
    <name>EpubCommand</name>
    <message>
        <source>%1 was not converted.</source>
        <translation>%1 не преобразован.</translation>
    </message>
</context>
<context>
    <name>FPanel</name>
    <message>
        <source>... more files/dirs skipped&lt;br&gt;</source>
        <translation>... остальные файлы и каталоги пропущены&lt;br&gt;</translation>
    </message>
    <message>
        <source>Source and target are the same directory: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;</source>
        <translation>Источник и цель — один и тот же каталог: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Can&apos;t copy the directory &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt; into itself</source>
        <translation>Нельзя скопировать каталог &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt; в самого себя</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Переместить</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>moved</source>
        <translation>перемещены</translation>
    </message>
    <message>
        <source>copied</source>
        <translation>скопированы</translation>
    </message>
    <message>
        <source> and converted</source>
        <translation> с преобразованием</translation>
    </message>
    <message>
        <source>%1 %2 files/dirs from:</source>
        <translation>%1 (файлов и каталогов: %2) из:</translation>
    </message>
    <message>
        <source>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;To:&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;В:&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Follow file(s)/dir(s) will be %1:</source>
        <translation>Будут %1 следующие файлы и каталоги:</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>Каталог:</translation>
    </message>
    <message>
        <source>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;</source>
        <translation>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Delete %1 file(s)/dir(s):</source>
        <translation>Удалить файлы и каталоги (%1):</translation>
    </message>
    <message>
        <source>Moving</source>
        <translation>Перемещение</translation>
    </message>
    <message>
        <source>Copying</source>
        <translation>Копирование</translation>
    </message>
    <message>
        <source> and converting</source>
        <translation> с преобразованием</translation>
    </message>
    <message>
        <source>%1 files to %2

</source>
        <translation>%1: файлы в %2

</translation>
    </message>
    <message>
        <source>%1 files to &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;</source>
        <translation>%1: файлы в &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Source and target are the same file</source>
        <translation>Источник и цель — один и тот же файл</translation>
    </message>
    <message>
        <source>The directory to be replaced holds the source</source>
        <translation>Заменяемый каталог содержит источник</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Отменено</translation>
    </message>
    <message>
        <source>The copy differs in size from the source</source>
        <translation>Размер копии отличается от размера источника</translation>
    </message>
    <message>
        <source>Source and target are the same directory</source>
        <translation>Источник и цель — один и тот же каталог</translation>
    </message>
    <message>
        <source>Can&apos;t copy a directory into itself</source>
        <translation>Нельзя скопировать каталог в самого себя</translation>
    </message>
    <message>
        <source>File %1 exists. Overwrite ?</source>
        <translation>Файл %1 существует. Перезаписать?</translation>
    </message>
    <message>
        <source>Directory %1 is exists. Overwrite with a file ?</source>
        <translation>Каталог %1 существует. Заменить его файлом?</translation>
    </message>
    <message>
        <source>Directory %1 is not empty. Delete anyway ?</source>
        <translation>Каталог %1 не пуст. Всё равно удалить?</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>Remove files from %1
</source>
        <translation>Удаление файлов из %1
</translation>
    </message>
    <message>
        <source>Remove files from &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;</source>
        <translation>Удаление файлов из &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>File: %1 ... </source>
        <translation>Файл: %1 ... </translation>
    </message>
    <message>
        <source>File: %1 ...</source>
        <translation>Файл: %1 ...</translation>
    </message>
    <message>
        <source>&lt;font color=#ff0000&gt;File:&lt;/font&gt; &lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt; ... </source>
        <translation>&lt;font color=#ff0000&gt;Файл:&lt;/font&gt; &lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt; ... </translation>
    </message>
    <message>
        <source>File: &lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt; ... </source>
        <translation>Файл: &lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt; ... </translation>
    </message>
    <message>
        <source>Trying to cd from &lt;br&gt;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;to &lt;br&gt;&lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Some changes in the old directory are exist.&lt;br&gt;Do you want to discard them and continue ?</source>
        <translation>Переход из &lt;br&gt;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;в &lt;br&gt;&lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;В прежнем каталоге есть несохранённые изменения.&lt;br&gt;Отказаться от них и продолжить?</translation>
    </message>
    <message>
        <source>cd confirmation</source>
        <translation>Подтверждение перехода</translation>
    </message>
    <message>
        <source>%1
%2
Page: %3/%4</source>
        <translation>%1
%2
Страница: %3/%4</translation>
    </message>
    <message>
        <source>Directory not found</source>
        <translation>Каталог не найден</translation>
    </message>
    <message>
        <source>%1 found on &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;, media file is &lt;b&gt;&lt;font color=#0000ff&gt;%3&lt;/font&gt;&lt;/b&gt; but directory &lt;b&gt;&lt;font color=#ff0000&gt;%4&lt;/b&gt; not found inside the book&lt;br&gt;&lt;br&gt;Please create the directory or go to &lt;b&gt;Options/Collections&lt;/b&gt; configuration screen and define another root directory for PRS505.</source>
        <translation>%1 найдена на &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;, файл базы &lt;b&gt;&lt;font color=#0000ff&gt;%3&lt;/font&gt;&lt;/b&gt;, но каталог &lt;b&gt;&lt;font color=#ff0000&gt;%4&lt;/b&gt; в книге не найден&lt;br&gt;&lt;br&gt;Создайте этот каталог или задайте другой корневой каталог PRS505 на вкладке &lt;b&gt;Коллекции&lt;/b&gt; окна настроек.</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;font color=#008000&gt;Cache file has been read and parsed OK&lt;/font&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;&lt;font color=#008000&gt;Файл cache прочитан и разобран без ошибок&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=#ff0000&gt;&lt;b&gt;Cache file error:&lt;/b&gt;&lt;br&gt;%1</source>
        <translation>&lt;font color=#ff0000&gt;&lt;b&gt;Ошибка в файле cache:&lt;/b&gt;&lt;br&gt;%1</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;font color=#008000&gt;Media file has been read and parsed OK&lt;/font&gt;&lt;/b&gt;</source>
        <translation>&lt;b&gt;&lt;font color=#008000&gt;Файл media прочитан и разобран без ошибок&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=#ff0000&gt;&lt;b&gt;Media file error:&lt;/b&gt;&lt;br&gt;%1</source>
        <translation>&lt;font color=#ff0000&gt;&lt;b&gt;Ошибка в файле media:&lt;/b&gt;&lt;br&gt;%1</translation>
    </message>
    <message>
        <source>%1 found on &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;, media file is &lt;b&gt;&lt;font color=#0000ff&gt;%3&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Start in &lt;b&gt;&lt;font color=#0000ff&gt;%4&lt;/b&gt;&lt;br&gt;%5</source>
        <translation>%1 найдена на &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;, файл базы &lt;b&gt;&lt;font color=#0000ff&gt;%3&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Начальный каталог &lt;b&gt;&lt;font color=#0000ff&gt;%4&lt;/b&gt;&lt;br&gt;%5</translation>
    </message>
    <message>
        <source>U&amp;mount Sony eBook PRS505</source>
        <translation>&amp;Отключить книгу Sony PRS505</translation>
    </message>
    <message>
        <source>Move error</source>
        <translation>Ошибка перемещения</translation>
    </message>
    <message>
        <source>Copy error</source>
        <translation>Ошибка копирования</translation>
    </message>
    <message>
        <source>Create directory</source>
        <translation>Создание каталога</translation>
    </message>
    <message>
        <source>Enter new directory: </source>
        <translation>Имя нового каталога: </translation>
    </message>
    <message>
        <source>Directory error</source>
        <translation>Ошибка каталога</translation>
    </message>
    <message>
        <source>Can&apos;t create directory: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;</source>
        <translation>Не удалось создать каталог: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>File open error</source>
        <translation>Ошибка открытия файла</translation>
    </message>
    <message>
        <source>Can&apos;t open file: &lt;b&gt;%1&lt;/b&gt;&lt;br&gt;&lt;center&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;/center&gt;</source>
        <translation>Не удаётся открыть файл: &lt;b&gt;%1&lt;/b&gt;&lt;br&gt;&lt;center&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;/center&gt;</translation>
    </message>
    <message>
        <source>Rename error</source>
        <translation>Ошибка переименования</translation>
    </message>
    <message>
        <source>Can&apos;t rename: &lt;b&gt;%1&lt;/b&gt; to &lt;b&gt;%2&lt;/b&gt;</source>
        <translation>Не удаётся переименовать: &lt;b&gt;%1&lt;/b&gt; в &lt;b&gt;%2&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Selection error</source>
        <translation>Ошибка выделения</translation>
    </message>
    <message>
        <source>Expression: &lt;b&gt;%1&lt;/b&gt;&lt;br&gt;&lt;center&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;/center&gt;</source>
        <translation>Выражение: &lt;b&gt;%1&lt;/b&gt;&lt;br&gt;&lt;center&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;/center&gt;</translation>
    </message>
    <message>
        <source>Order already set. Overwrite ?</source>
        <translation>Порядок уже задан. Перезаписать?</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Недоступно</translation>
    </message>
    <message>
        <source>Sort all disabled in FileSystem mode</source>
        <translation>Сортировка всех коллекций недоступна в режиме файловой системы</translation>
    </message>
    <message>
        <source>Nothing to sort</source>
        <translation>Нечего сортировать</translation>
    </message>
    <message>
        <source>No eBook/SD found - nothing to sort</source>
        <translation>Книга или SD-карта не найдены — сортировать нечего</translation>
    </message>
    <message>
        <source>All subdirecotries under the &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt; directory will be sorted now. All previous order will be lost.&lt;br&gt;&lt;center&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Are you sure ?&lt;/font&gt;&lt;/b&gt;&lt;/center&gt;</source>
        <translation>Сейчас будут отсортированы все подкаталоги каталога &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;. Прежний порядок будет утерян.&lt;br&gt;&lt;center&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Вы уверены?&lt;/font&gt;&lt;/b&gt;&lt;/center&gt;</translation>
    </message>
    <message>
        <source>Sort confirmation</source>
        <translation>Подтверждение сортировки</translation>
    </message>
    <message>
        <source>Sorting directories:
</source>
        <translation>Сортировка каталогов:
</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Выделить</translation>
    </message>
    <message>
        <source>Add selection: </source>
        <translation>Добавить к выделению: </translation>
    </message>
    <message>
        <source>UnSelect</source>
        <translation>Снять выделение</translation>
    </message>
    <message>
        <source>Clear selection: </source>
        <translation>Снять выделение с: </translation>
    </message>
    <message>
        <source>This folder cannot be read: %1</source>
        <translation>Не удаётся прочитать эту папку: %1</translation>
    </message>
    <message>
        <source>SKIP</source>
        <translation>ПРОПУСК</translation>
    </message>
    <message>
        <source>,Not removed
</source>
        <translation>,Не удалён
</translation>
    </message>
    <message>
        <source>,&lt;b&gt;&lt;font color=#ff0000&gt;Not removed&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>,&lt;b&gt;&lt;font color=#ff0000&gt;Не удалён&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;Dir: %1 - </source>
        <translation>&lt;Каталог: %1 - </translation>
    </message>
    <message>
        <source>&lt;font color=#ff0000&gt;&amp;lt;Dir:&lt;/font&gt; &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt; - </source>
        <translation>&lt;font color=#ff0000&gt;&amp;lt;Каталог:&lt;/font&gt; &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt; - </translation>
    </message>
    <message>
        <source>&gt;Dir: %1
</source>
        <translation>&gt;Каталог: %1
</translation>
    </message>
    <message>
        <source>&lt;font color=#ff0000&gt;&amp;gt;Dir:&lt;/font&gt; &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;font color=#ff0000&gt;&amp;gt;Каталог:&lt;/font&gt; &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&amp;gt;Dir: &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&amp;gt;Каталог: &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>&amp;lt;Dir: &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt; - </source>
        <translation>&amp;lt;Каталог: &lt;b&gt;&lt;font color=#808000&gt;%1&lt;/font&gt;&lt;/b&gt; - </translation>
    </message>
    <message>
        <source>Enumerate: %1 file(s)/dir(s) will be renamed in:</source>
        <translation>Нумерация: будут переименованы файлы и каталоги (%1) в:</translation>
    </message>
    <message>
        <source>Un enumerate: %1 file(s)/dir(s) will be renamed in:</source>
        <translation>Снятие нумерации: будут переименованы файлы и каталоги (%1) в:</translation>
    </message>
    <message>
        <source>The book order file %1 will be deleted.</source>
        <translation>Файл порядка книг %1 будет удалён.</translation>
    </message>
    <message>
        <source>Follow file(s)/dir(s) will be renamed:</source>
        <translation>Будут переименованы следующие файлы и каталоги:</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 байт</translation>
    </message>
    <message>
        <source>Not enough free space on the target: %1 needed, %2 free</source>
        <translation>Недостаточно места на целевом томе: нужно %1, свободно %2</translation>
    </message>
    <message>
        <source>%1 is larger than a file on the target can be (%2)</source>
        <translation>%1 больше, чем может быть файл на целевом томе (%2)</translation>
    </message>
    <message>
        <source>%1 and %2 would both be written as %3</source>
        <translation>%1 и %2 оба были бы записаны как %3</translation>
    </message>
    <message>
        <source>%1 would be written as %2, which is taken by %3</source>
        <translation>%1 был бы записан как %2, но это имя уже занято: %3</translation>
    </message>
    <message>
        <source>... %1 more</source>
        <translation>... и ещё %1</translation>
    </message>
    <message>
        <source>The target cannot store these names; they will be written as:</source>
        <translation>Целевой том не допускает эти имена; они будут записаны как:</translation>
    </message>
    <message>
        <source>%1 files that other systems leave (._*, .DS_Store, Thumbs.db) will be left out.</source>
        <translation>Служебные файлы других систем (._*, .DS_Store, Thumbs.db) не будут скопированы: %1.</translation>
    </message>
    <message>
        <source>Nothing is written to %1:
</source>
        <translation>Ничего не записано в %1:
</translation>
    </message>
    <message>
        <source>Nothing is written to &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;:&lt;br&gt;</source>
        <translation>Ничего не записано в &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;:&lt;br&gt;</translation>
    </message>
    <message>
        <source>%1 is written as %2
</source>
        <translation>%1 записывается как %2
</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt; is written as &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt; записывается как &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Left out %1 files that other systems leave (._*, .DS_Store, Thumbs.db)
</source>
        <translation>Пропущены служебные файлы других систем (._*, .DS_Store, Thumbs.db): %1
</translation>
    </message>
    <message>
        <source>Left out %1 files that other systems leave (._*, .DS_Store, Thumbs.db)&lt;br&gt;</source>
        <translation>Пропущены служебные файлы других систем (._*, .DS_Store, Thumbs.db): %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>Left out the link %1: the target stores no links
</source>
        <translation>Пропущена ссылка %1: том назначения не хранит ссылок
</translation>
    </message>
    <message>
        <source>Left out the link &lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt;: the target stores no links&lt;br&gt;</source>
        <translation>Пропущена ссылка &lt;b&gt;&lt;font color=#00c0c0&gt;%1&lt;/font&gt;&lt;/b&gt;: том назначения не хранит ссылок&lt;br&gt;</translation>
    </message>
    <message>
        <source>The target stores no links; these will be left out:</source>
        <translation>Том назначения не хранит ссылок; они будут пропущены:</translation>
    </message>
    <message>
        <source>The target folder %1 is no longer there</source>
        <translation>Папки назначения %1 больше нет</translation>
    </message>
    <message>
        <source>The target folder %1 now lies on another volume than the one the copy was planned for</source>
        <translation>Папка назначения %1 теперь находится не на том томе, для которого готовилось копирование</translation>
    </message>
    <message>
        <source>%1 (the folder is kept as %2)</source>
        <translation>%1 (папка сохранена как %2)</translation>
    </message>
    <message>
        <source>The copy could not be written to the device: %1</source>
        <translation>Копию не удалось записать на устройство: %1</translation>
    </message>
    <message>
        <source>The copy read back differs from the source</source>
        <translation>Перечитанная копия отличается от источника</translation>
    </message>
    <message>
        <source>Writing to the device %1 ... </source>
        <translation>Запись на устройство %1 ... </translation>
    </message>
    <message>
        <source>The data is on the device: %1
</source>
        <translation>Данные записаны на устройство: %1
</translation>
    </message>
    <message>
        <source>The data is on the device: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>Данные записаны на устройство: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Filter by name</source>
        <translation>Фильтр по имени</translation>
    </message>
    <message>
        <source>Selected %1 of %2 (%3 of %4)</source>
        <translation>Выбрано %1 из %2 (%3 из %4)</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Сравнение</translation>
    </message>
    <message>
        <source>Both folders hold the same entries.</source>
        <translation>В обеих папках одно и то же.</translation>
    </message>
</context>
<context>
    <name>Fb2ToEpub</name>
    <message>
        <source>
Can&apos;t open file %1: %2
</source>
        <translation>
Не удаётся открыть файл %1: %2
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t open file %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;Не удалось открыть файл %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
Can&apos;t create directory %1
</source>
        <translation>
Не удаётся создать папку %1
</translation>
    </message>
    <message>
        <source>
Can&apos;t add %1: %2
</source>
        <translation>
Не удаётся добавить %1: %2
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t add %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;
</source>
        <translation>&lt;br&gt;Не удалось добавить %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;
</translation>
    </message>
    <message>
        <source>
    Parse FB2</source>
        <translation>
    Разбор FB2</translation>
    </message>
    <message>
        <source>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;Parse FB2&lt;/font&gt;&lt;/b&gt;</source>
        <translation>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;Разбор FB2&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>
Parse error -- Line: %1, Column: %2 -- %3
</source>
        <translation>
Ошибка разбора -- Строка: %1, Столбец: %2 -- %3
</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Parse error&lt;/font&gt;&lt;/b&gt; -- Line: %1, Column: %2 -- %3&lt;br&gt;</source>
        <translation>&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Ошибка разбора&lt;/font&gt;&lt;/b&gt; -- Строка: %1, Столбец: %2 -- %3&lt;br&gt;</translation>
    </message>
    <message>
        <source>    Create EPUB</source>
        <translation>    Создание EPUB</translation>
    </message>
    <message>
        <source>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;Create EPUB&lt;/font&gt;&lt;/b&gt;</source>
        <translation>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;Создание EPUB&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>
Temporary directory &quot;%1&quot; doesn&apos;t exist.
</source>
        <translation>
Временная папка «%1» не существует.
</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Temporary directory &quot;%1&quot; doesn&apos;t exist&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Временная папка «%1» не существует&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
Can&apos;t open %1: %2
</source>
        <translation>
Не удалось открыть %1: %2
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t open &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;Не удаётся открыть &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
At least one &quot;body&quot; tag should exist
</source>
        <translation>
Должен присутствовать хотя бы один тег «body»
</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;At least one &quot;body&quot; tag should exist&lt;/font&gt;&lt;b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Должен существовать хотя бы один тег &quot;body&quot;&lt;/font&gt;&lt;b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
Can&apos;t close archive %1: %2
</source>
        <translation>
Не удаётся закрыть архив %1: %2
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t close archive %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;
</source>
        <translation>&lt;br&gt;Не удаётся закрыть архив %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;&lt;br&gt;
</translation>
    </message>
    <message>
        <source>    Copy to dest.</source>
        <translation>    Копирование в место назначения.</translation>
    </message>
    <message>
        <source>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;Copy to dest.&lt;/font&gt;&lt;/b&gt;</source>
        <translation>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;Копирование в место назначения.&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>
Can&apos;t copy: %1
</source>
        <translation>
Не удаётся скопировать: %1
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t copy: &lt;b&gt;&lt;font color=#ff0000&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;Не удалось скопировать: &lt;b&gt;&lt;font color=#ff0000&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>    OK
</source>
        <translation>    OK
</translation>
    </message>
    <message>
        <source>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#00ff00&gt;OK&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#00ff00&gt;OK&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
Can&apos;t remove %1: %2
</source>
        <translation>
Не удалось удалить %1: %2
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t remove %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;Не удаётся удалить %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
Can&apos;t remove old content from %1 directory
</source>
        <translation>
Не удаётся удалить старое содержимое из папки %1
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t remove old content from %1 directory&lt;br&gt;</source>
        <translation>&lt;br&gt;Не удалось удалить старое содержимое из папки %1&lt;br&gt;</translation>
    </message>
    <message>
        <source>The file was changed while it was read</source>
        <translation>Файл изменился во время чтения</translation>
    </message>
    <message>
        <source>
Can&apos;t read %1: %2
</source>
        <translation>
Не удалось прочитать %1: %2
</translation>
    </message>
    <message>
        <source>&lt;br&gt;Can&apos;t read %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;Не удалось прочитать %1: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>FAIL - Cancelled
</source>
        <translation>FAIL - Отменено
</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;font color=#ff0000&gt;FAIL - Cancelled&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;b&gt;&lt;font color=#ff0000&gt;FAIL - Отменено&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>FAIL
</source>
        <translation>FAIL
</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;font color=#ff0000&gt;FAIL&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;b&gt;&lt;font color=#ff0000&gt;FAIL&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
</context>
<context>
    <name>Fb2ToLrf</name>
    <message>
        <source>FAIL
</source>
        <translation>FAIL
</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;font color=#ff0000&gt;FAIL&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;b&gt;&lt;font color=#ff0000&gt;FAIL&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
    Can&apos;t start process: %1</source>
        <translation>
    Не удалось запустить процесс: %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#ff0000&gt;Can&apos;t start process&lt;/font&gt;&lt;/b&gt;: %1</source>
        <translation>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#ff0000&gt;Не удаётся запустить процесс&lt;/font&gt;&lt;/b&gt;: %1</translation>
    </message>
    <message>
        <source>
    Command: %1</source>
        <translation>
    Команда: %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;Command: &lt;b&gt;%1&lt;/b&gt;</source>
        <translation>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;Команда: &lt;b&gt;%1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;Param #%1: &lt;b&gt;%2&lt;/b&gt;</source>
        <translation>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;Параметр №%1: &lt;b&gt;%2&lt;/b&gt;</translation>
    </message>
    <message>
        <source>, move %1 to %2
</source>
        <translation>, перемещение %1 в %2
</translation>
    </message>
    <message>
        <source>, move &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt; to &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>, перемещение &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt; в &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Destination file exists</source>
        <translation>Файл назначения уже существует</translation>
    </message>
    <message>
        <source>Copy failed: %1
</source>
        <translation>Ошибка копирования: %1
</translation>
    </message>
    <message>
        <source>Copy failed: &lt;font color=#ff0000&gt;%1&lt;/font&gt;&lt;br&gt;</source>
        <translation>Ошибка копирования: &lt;font color=#ff0000&gt;%1&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Remove failed: %1
</source>
        <translation>Ошибка удаления: %1
</translation>
    </message>
    <message>
        <source>Remove failed: &lt;font color=#ff0000&gt;%1&lt;/font&gt;&lt;br&gt;</source>
        <translation>Ошибка удаления: &lt;font color=#ff0000&gt;%1&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
    Invalid FB2LRF command line: both %INP and %OUT should be present
</source>
        <translation>
    Неверная командная строка FB2LRF: должны присутствовать и %INP, и %OUT
</translation>
    </message>
    <message>
        <source>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Invalid FB2LRF command line:&lt;/font&gt; both %INP and %OUT should be present&lt;/b&gt;&lt;br&gt;</source>
        <translation>&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;Неверная командная строка FB2LRF:&lt;/font&gt; должны присутствовать и %INP, и %OUT&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
    Can&apos;t create a temporary folder in %1: %2
</source>
        <translation>
    Не удалось создать временную папку в %1: %2
</translation>
    </message>
    <message>
        <source>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#ff0000&gt;Can&apos;t create a temporary folder in %1:&lt;/font&gt; %2&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#ff0000&gt;Не удаётся создать временную папку в %1:&lt;/font&gt; %2&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>
    %1
</source>
        <translation>
    %1
</translation>
    </message>
    <message>
        <source>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>FAIL - Cancelled</source>
        <translation>FAIL - Отменено</translation>
    </message>
    <message>
        <source>FAIL - No end after %1 s, stopped</source>
        <translation>FAIL - не завершилось за %1 с, остановлено</translation>
    </message>
    <message>
        <source>FAIL - Crashed</source>
        <translation>FAIL - Аварийное завершение</translation>
    </message>
    <message>
        <source>FAIL, exit code=%1</source>
        <translation>FAIL, код завершения=%1</translation>
    </message>
    <message>
        <source>
    Param #%1: %2</source>
        <translation>
    Параметр №%1: %2</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Отменено</translation>
    </message>
    <message>
        <source>
    No FB2LRF converter is set: choose it as &quot;FB2LRF convertor&quot; on the tab &quot;FB2LRF 1&quot; of the configuration
</source>
        <translation>
    Конвертер FB2LRF не задан: выберите его в поле «Конвертер FB2LRF» на вкладке «FB2LRF 1» настроек
</translation>
    </message>
    <message>
        <source>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#ff0000&gt;No FB2LRF converter is set:&lt;/font&gt;&lt;/b&gt; choose it as &quot;FB2LRF convertor&quot; on the tab &quot;FB2LRF 1&quot; of the configuration&lt;br&gt;</source>
        <translation>&lt;br&gt;&amp;nbsp;&amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;b&gt;&lt;font color=#ff0000&gt;Конвертер FB2LRF не задан:&lt;/font&gt;&lt;/b&gt; выберите его в поле «Конвертер FB2LRF» на вкладке «FB2LRF 1» настроек&lt;br&gt;</translation>
    </message>
</context>
<context>
    <name>FileAccess</name>
    <message>
        <source>the folder %1 leads out of the volume %2</source>
        <translation>папка %1 ведёт за пределы тома %2</translation>
    </message>
    <message>
        <source>it is a link that leads out of the volume %1</source>
        <translation>это ссылка, ведущая за пределы тома %1</translation>
    </message>
</context>
<context>
    <name>Info</name>
    <message>
        <source>Page: %1/%2</source>
        <translation>Страница: %1/%2</translation>
    </message>
</context>
<context>
    <name>LogWidget</name>
    <message>
        <source>Log</source>
        <translation>Журнал</translation>
    </message>
    <message>
        <source>%1 of %2 files</source>
        <translation>файлов: %1 из %2</translation>
    </message>
    <message>
        <source>, %1 of %2</source>
        <translation>, %1 из %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>LogWindow</name>
    <message>
        <source>Log</source>
        <translation>Журнал</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Главное окно</translation>
    </message>
    <message>
        <source>eBook</source>
        <translation>Книга</translation>
    </message>
    <message>
        <source> /</source>
        <translation> /</translation>
    </message>
    <message>
        <source>/</source>
        <translation>/</translation>
    </message>
    <message>
        <source>..</source>
        <translation>..</translation>
    </message>
    <message>
        <source>Coll.name:</source>
        <translation>Коллекция:</translation>
    </message>
    <message>
        <source>Local Files</source>
        <translation>Local Files</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Путь:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Author:</source>
        <translation>Автор:</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Название:</translation>
    </message>
    <message>
        <source>F2 - Refresh</source>
        <translation>F2 - Обновить</translation>
    </message>
    <message>
        <source>F3 - View</source>
        <translation>F3 - Просмотр</translation>
    </message>
    <message>
        <source>F4 - Rename</source>
        <translation>F4 - Переименовать</translation>
    </message>
    <message>
        <source>F5 - Copy</source>
        <translation>F5 - Копировать</translation>
    </message>
    <message>
        <source>F6 - Move</source>
        <translation>F6 - Переместить</translation>
    </message>
    <message>
        <source>F7 - Make dir</source>
        <translation>F7 - Создать каталог</translation>
    </message>
    <message>
        <source>F8 - Delete</source>
        <translation>F8 - Удалить</translation>
    </message>
    <message>
        <source>F9 - FB2/EPUB</source>
        <translation>F9 - FB2/EPUB</translation>
    </message>
    <message>
        <source>F10 - Exit</source>
        <translation>F10 - Выход</translation>
    </message>
</context>
<context>
    <name>Media</name>
    <message>
        <source>Can&apos;t open file %1: %2</source>
        <translation>Не удалось открыть файл %1: %2</translation>
    </message>
    <message>
        <source>File: %1&lt;br&gt;Line: %2, Column: %3 -- %4</source>
        <translation>Файл: %1&lt;br&gt;Строка: %2, столбец: %3 -- %4</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>Entity declarations are not supported.</source>
        <translation>Объявления сущностей не поддерживаются.</translation>
    </message>
    <message>
        <source>Elements are nested too deeply.</source>
        <translation>Слишком глубокая вложенность элементов.</translation>
    </message>
    <message>
        <source>Should be one &quot;xdbLite&quot; tag!</source>
        <translation>Тег «xdbLite» должен быть ровно один!</translation>
    </message>
    <message>
        <source>Tag &quot;xdbLite&quot; should have &quot;nextID&quot; attribute.</source>
        <translation>У тега «xdbLite» должен быть атрибут «nextID».</translation>
    </message>
    <message>
        <source>Should be one &quot;records&quot; tag.</source>
        <translation>Тег «records» должен быть ровно один.</translation>
    </message>
    <message>
        <source>Write nothing to eBook</source>
        <translation>Ничего не записывать в электронную книгу</translation>
    </message>
    <message>
        <source>Write all changes back to &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Note that the backup of original file will be saved as:&lt;br&gt; &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;</source>
        <translation>Записать все изменения обратно в &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Резервная копия исходного файла будет сохранена как:&lt;br&gt; &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Collect debug information</source>
        <translation>Собирать отладочную информацию</translation>
    </message>
    <message>
        <source>Preview %1 file</source>
        <translation>Просмотр файла %1</translation>
    </message>
    <message>
        <source>Preview %1 file, then you can write it back or cancel and write nothing to eBook</source>
        <translation>Просмотреть файл %1, после чего можно записать его обратно или отменить, ничего не записывая в устройство для чтения</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Scan for books</source>
        <translation>Поиск книг</translation>
    </message>
    <message>
        <source>Remove nonexistent media files</source>
        <translation>Удалить несуществующие медиафайлы</translation>
    </message>
    <message>
        <source>Remove nonexistent books</source>
        <translation>Удалить несуществующие книги</translation>
    </message>
    <message>
        <source>Error: no books - nothing to do</source>
        <translation>Ошибка: нет книг — нечего делать</translation>
    </message>
    <message>
        <source>Too many elements.</source>
        <translation>Слишком много элементов.</translation>
    </message>
    <message>
        <source>Extra content at end of document.</source>
        <translation>Лишнее содержимое в конце документа.</translation>
    </message>
    <message>
        <source>Can&apos;t open file</source>
        <translation>Не удаётся открыть файл</translation>
    </message>
    <message>
        <source>Can&apos;t open &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</source>
        <translation>Не удалось открыть &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>Can&apos;t copy file</source>
        <translation>Не удаётся скопировать файл</translation>
    </message>
    <message>
        <source>Can&apos;t copy &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;&lt;br&gt; to &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;b&gt;:&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%3&lt;/font&gt;&lt;b&gt;</source>
        <translation>Не удаётся скопировать &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;&lt;br&gt; в &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;b&gt;:&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%3&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>Select file for debug info</source>
        <translation>Выберите файл для отладочной информации</translation>
    </message>
    <message>
        <source>Zip file (*.zip)</source>
        <translation>ZIP-файл (*.zip)</translation>
    </message>
    <message>
        <source>Can&apos;t open archive</source>
        <translation>Не удаётся открыть архив</translation>
    </message>
    <message>
        <source>Create directory error</source>
        <translation>Ошибка создания папки</translation>
    </message>
    <message>
        <source>Can&apos;t create %1/%2 directory</source>
        <translation>Не удалось создать папку %1/%2</translation>
    </message>
    <message>
        <source>Can&apos;t add directory</source>
        <translation>Не удаётся добавить папку</translation>
    </message>
    <message>
        <source>Can&apos;t add directory &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt; to &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%3&lt;/font&gt;&lt;b&gt;</source>
        <translation>Не удаётся добавить папку &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt; в &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%3&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>Can&apos;t close archive</source>
        <translation>Не удалось закрыть архив</translation>
    </message>
    <message>
        <source>Can&apos;t close &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</source>
        <translation>Не удаётся закрыть &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Успешно</translation>
    </message>
    <message>
        <source>Debug info archive: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;&lt;br&gt;&lt;br&gt; &lt;b&gt;&lt;font color=#00a000&gt;Created successfully&lt;/font&gt;&lt;b&gt;</source>
        <translation>Архив отладочной информации: &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;&lt;br&gt;&lt;br&gt; &lt;b&gt;&lt;font color=#00a000&gt;Успешно создан&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>The document element is &quot;%1&quot; instead of &quot;%2&quot;.</source>
        <translation>Корневой элемент документа — «%1» вместо «%2».</translation>
    </message>
    <message>
        <source>No database is loaded.</source>
        <translation>База данных не загружена.</translation>
    </message>
    <message>
        <source>Can&apos;t save preview</source>
        <translation>Не удалось сохранить предпросмотр</translation>
    </message>
    <message>
        <source>The edited preview is not written to &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;:&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Revert or correct it in a new preview, or write the document without it.</source>
        <translation>Отредактированный предпросмотр не записан в &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;:&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Отмените изменения или исправьте их в новом предпросмотре либо запишите документ без него.</translation>
    </message>
    <message>
        <source>Can&apos;t remove file</source>
        <translation>Не удаётся удалить файл</translation>
    </message>
    <message>
        <source>Can&apos;t remove&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</source>
        <translation>Не удалось удалить&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>Can&apos;t backup file</source>
        <translation>Не удаётся создать резервную копию файла</translation>
    </message>
    <message>
        <source>Can&apos;t copy &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt; to &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%3&lt;/font&gt;&lt;b&gt;</source>
        <translation>Не удаётся скопировать &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt; в &lt;b&gt;&lt;font color=#0000ff&gt;%2&lt;/font&gt;&lt;b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%3&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>Can&apos;t flush file</source>
        <translation>Не удалось сбросить буфер файла на диск</translation>
    </message>
    <message>
        <source>Can&apos;t flush data to&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</source>
        <translation>Не удаётся сбросить данные в&lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;b&gt;:&lt;br&gt; &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>File  &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt; &lt;font color=#008000&gt;&lt;br&gt;saved successfully&lt;/font&gt;&lt;/b&gt;</source>
        <translation>Файл  &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt; &lt;font color=#008000&gt;&lt;br&gt;успешно сохранён&lt;/font&gt;&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Cache</source>
        <translation>Кэш</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Носитель</translation>
    </message>
    <message>
        <source>%1 file error</source>
        <translation>Ошибка файла %1</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1 file error:&lt;/b&gt;&lt;br&gt;&lt;font color=#ff0000&gt;&lt;b&gt;%2&lt;/b&gt;&lt;/font&gt;</source>
        <translation>&lt;b&gt;Ошибка файла %1:&lt;/b&gt;&lt;br&gt;&lt;font color=#ff0000&gt;&lt;b&gt;%2&lt;/b&gt;&lt;/font&gt;</translation>
    </message>
    <message>
        <source>Can&apos;t read the database again: %1</source>
        <translation>Не удалось заново прочитать базу данных: %1</translation>
    </message>
    <message>
        <source>Can&apos;t save file</source>
        <translation>Не удалось сохранить файл</translation>
    </message>
    <message>
        <source>The new database is not written to &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;: it would not load again.&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;The file on the device is unchanged.</source>
        <translation>Новая база данных не записана в &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;: её не удалось бы загрузить снова.&lt;br&gt;&lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Файл на устройстве не изменён.</translation>
    </message>
    <message>
        <source>Can&apos;t write file</source>
        <translation>Не удалось записать файл</translation>
    </message>
    <message>
        <source>Can&apos;t write &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Nothing was written.</source>
        <translation>Не удалось записать &lt;b&gt;&lt;font color=#0000ff&gt;%1&lt;/font&gt;&lt;/b&gt;: &lt;b&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;/b&gt;&lt;br&gt;Ничего не записано.</translation>
    </message>
    <message>
        <source>new id %1 for %2: another book has the id %3</source>
        <translation>новый идентификатор %1 для %2: идентификатор %3 есть у другой книги</translation>
    </message>
    <message>
        <source>new id %1 for %2: &quot;%3&quot; is not an id</source>
        <translation>новый идентификатор %1 для %2: «%3» не идентификатор</translation>
    </message>
    <message>
        <source>control characters left out: %1</source>
        <translation>управляющие символы удалены: %1</translation>
    </message>
    <message>
        <source>left out, more than %1 folders deep: %2</source>
        <translation>пропущено, вложенность больше %1 папок: %2</translation>
    </message>
    <message>
        <source>left out, the name is not UTF-8: %1</source>
        <translation>пропущено, имя не в UTF-8: %1</translation>
    </message>
    <message>
        <source>left out, the name holds control characters: %1</source>
        <translation>пропущено, в имени есть управляющие символы: %1</translation>
    </message>
    <message>
        <source>left out, not a regular file: %1</source>
        <translation>пропущено, не обычный файл: %1</translation>
    </message>
    <message>
        <source>left out, larger than %1 MB: %2</source>
        <translation>пропущено, больше %1 МБ: %2</translation>
    </message>
    <message>
        <source>the encoding &quot;%1&quot; it declares is not supported</source>
        <translation>объявленная в нём кодировка «%1» не поддерживается</translation>
    </message>
    <message>
        <source>    new book       - %1
</source>
        <translation>    новая книга     - %1
</translation>
    </message>
    <message>
        <source>    new collection - %1
</source>
        <translation>    новая коллекция - %1
</translation>
    </message>
    <message>
        <source>    moved book     - %1 → %2
</source>
        <translation>    книга перемещена - %1 → %2
</translation>
    </message>
    <message>
        <source>    not taken for a move, more than one book fits: %1 - %2
</source>
        <translation>    не считается перемещением, подходит больше одной книги: %1 - %2
</translation>
    </message>
</context>
<context>
    <name>PreviewXml</name>
    <message>
        <source>Stop</source>
        <translation>Остановить</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>media.xml file preview</source>
        <translation>Предпросмотр файла media.xml</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Вернуть</translation>
    </message>
</context>
<context>
    <name>RestoreBackup</name>
    <message>
        <source>Can&apos;t read %1: %2</source>
        <translation>Не удаётся прочитать %1: %2</translation>
    </message>
    <message>
        <source>Can&apos;t write %1: %2</source>
        <translation>Не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>%1 does not load:&lt;br&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;br&gt;&lt;br&gt;Its backup %3 does.&lt;br&gt;Database: %4, %5&lt;br&gt;Backup: %6, %7&lt;br&gt;&lt;br&gt;Restore the backup? The file that does not load is kept as %8.</source>
        <translation>%1 не загружается:&lt;br&gt;&lt;font color=#ff0000&gt;%2&lt;/font&gt;&lt;br&gt;&lt;br&gt;Его резервная копия %3 загружается.&lt;br&gt;База данных: %4, %5&lt;br&gt;Резервная копия: %6, %7&lt;br&gt;&lt;br&gt;Восстановить резервную копию? Незагружающийся файл будет сохранён как %8.</translation>
    </message>
    <message>
        <source>Database does not load</source>
        <translation>База данных не загружается</translation>
    </message>
    <message>
        <source>Can&apos;t restore the backup</source>
        <translation>Не удаётся восстановить резервную копию</translation>
    </message>
</context>
<context>
    <name>ReaderArrival</name>
    <message>
        <source>Reader</source>
        <translation>Ридер</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <source>A reader volume has arrived on %1.</source>
        <translation>Подключён том ридера: %1.</translation>
    </message>
    <message>
        <source>&amp;Open it</source>
        <translation>&amp;Открыть</translation>
    </message>
    <message>
        <source>A card for the reader has arrived on %1; it has no database yet.</source>
        <translation>Подключена карта для ридера: %1; базы на ней ещё нет.</translation>
    </message>
    <message>
        <source>&amp;Prepare and open it</source>
        <translation>&amp;Подготовить и открыть</translation>
    </message>
    <message>
        <source>Prepare the card</source>
        <translation>Подготовка карты</translation>
    </message>
    <message>
        <source>Can&apos;t write the card&apos;s database: %1</source>
        <translation>Не удалось записать базу карты: %1</translation>
    </message>
    <message>
        <source>%1 has been removed; the panels that showed it are in your home folder now.</source>
        <translation>%1 отключён; панели, которые его показывали, перешли в домашнюю папку.</translation>
    </message>
</context>
<context>
    <name>UnZip</name>
    <message>
        <source>ZIP operation completed successfully.</source>
        <translation>Операция с ZIP выполнена успешно.</translation>
    </message>
    <message>
        <source>zlib library error.</source>
        <translation>Ошибка библиотеки zlib.</translation>
    </message>
    <message>
        <source>Unable to open device.</source>
        <translation>Не удалось открыть устройство.</translation>
    </message>
    <message>
        <source>Partially corrupted archive. Some files might be extracted.</source>
        <translation>Архив частично повреждён. Некоторые файлы, возможно, удастся извлечь.</translation>
    </message>
    <message>
        <source>Corrupted archive.</source>
        <translation>Архив повреждён.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Файл или каталог не существует.</translation>
    </message>
    <message>
        <source>File read error.</source>
        <translation>Ошибка чтения файла.</translation>
    </message>
    <message>
        <source>Unable to write or inflate the entry.</source>
        <translation>Не удалось записать или распаковать элемент.</translation>
    </message>
    <message>
        <source>File seek error.</source>
        <translation>Ошибка позиционирования в файле.</translation>
    </message>
    <message>
        <source>Invalid device.</source>
        <translation>Недопустимое устройство.</translation>
    </message>
    <message>
        <source>Invalid or incompatible zip archive.</source>
        <translation>Неверный или несовместимый zip-архив.</translation>
    </message>
    <message>
        <source>Inconsistent headers. Archive might be corrupted.</source>
        <translation>Заголовки не согласуются. Возможно, архив повреждён.</translation>
    </message>
    <message>
        <source>Wrong password.</source>
        <translation>Неверный пароль.</translation>
    </message>
    <message>
        <source>The entry is too large to extract.</source>
        <translation>Элемент слишком велик для извлечения.</translation>
    </message>
    <message>
        <source>Unknown error.</source>
        <translation>Неизвестная ошибка.</translation>
    </message>
</context>
<context>
    <name>UpdateCommand</name>
    <message>
        <source>%1: no readable configuration file.</source>
        <translation>%1: нет читаемого файла настроек.</translation>
    </message>
    <message>
        <source>%1: not a configuration file.</source>
        <translation>%1: это не файл настроек.</translation>
    </message>
    <message>
        <source>%1: holds no [Config] settings.</source>
        <translation>%1: нет настроек [Config].</translation>
    </message>
    <message>
        <source>%1: no reader database (database/cache/media.xml or Sony Reader/database/cache.xml).</source>
        <translation>%1: нет базы данных ридера (database/cache/media.xml или Sony Reader/database/cache.xml).</translation>
    </message>
    <message>
        <source>%1: books directory not found.</source>
        <translation>%1: папка книг не найдена.</translation>
    </message>
    <message>
        <source>The update did not finish; %1 is unchanged.</source>
        <translation>Обновление не завершено; %1 не изменён.</translation>
    </message>
    <message>
        <source>Dry run: nothing written to %1</source>
        <translation>Пробный запуск: в %1 ничего не записано</translation>
    </message>
    <message>
        <source>Written %1 (the previous file is kept as %1.bak)</source>
        <translation>Записан %1 (прежний файл сохранён как %1.bak)</translation>
    </message>
    <message>
        <source>Its backup %1 loads: --restore-backup puts it back, keeping this file as %2.</source>
        <translation>Его резервная копия %1 загружается: --restore-backup вернёт её, сохранив этот файл как %2.</translation>
    </message>
    <message>
        <source>Nothing restored: %1</source>
        <translation>Ничего не восстановлено: %1</translation>
    </message>
    <message>
        <source>Dry run: %1 does not load; the update runs on its backup %2, which a run without --dry-run puts back.</source>
        <translation>Пробный запуск: %1 не загружается; обновление выполняется по резервной копии %2, которую запуск без --dry-run вернёт на место.</translation>
    </message>
    <message>
        <source>Can&apos;t restore %1 from its backup: %2</source>
        <translation>Не удаётся восстановить %1 из резервной копии: %2</translation>
    </message>
    <message>
        <source>Restored %1 from its backup %2; the file that did not load is kept as %3.</source>
        <translation>%1 восстановлен из резервной копии %2; незагружавшийся файл сохранён как %3.</translation>
    </message>
    <message>
        <source>The update did not finish; %1 holds the restored backup, not updated.</source>
        <translation>Обновление не завершено; в %1 восстановленная резервная копия, без обновления.</translation>
    </message>
</context>
<context>
    <name>UpdateSummary</name>
    <message>
        <source>Collections added</source>
        <translation>Коллекции добавлены</translation>
    </message>
    <message>
        <source>Collections removed</source>
        <translation>Коллекции удалены</translation>
    </message>
    <message>
        <source>Collections renamed</source>
        <translation>Коллекции переименованы</translation>
    </message>
    <message>
        <source>Collections kept</source>
        <translation>Коллекции сохранены</translation>
    </message>
    <message>
        <source>Collections made elsewhere, kept</source>
        <translation>Коллекции, созданные в другом месте, сохранены</translation>
    </message>
    <message>
        <source>Books added</source>
        <translation>Книги добавлены</translation>
    </message>
    <message>
        <source>Books removed</source>
        <translation>Книги удалены</translation>
    </message>
    <message>
        <source>Books moved</source>
        <translation>Книги перемещены</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Итог</translation>
    </message>
</context>
<context>
    <name>Viewer</name>
    <message>
        <source>Exit code: %1, exit status: %2</source>
        <translation>Код выхода: %1, статус завершения: %2</translation>
    </message>
    <message>
        <source>Exit code: %1, exit status: %2

Process output:
--------------
%3
--------------</source>
        <translation>Код завершения: %1, статус завершения: %2

Вывод процесса:
--------------
%3
--------------</translation>
    </message>
    <message>
        <source>Can&apos;t start the viewer %1: %2</source>
        <translation>Не удаётся запустить программу просмотра %1: %2</translation>
    </message>
    <message>
        <source>Viewer status</source>
        <translation>Состояние программы просмотра</translation>
    </message>
</context>
<context>
    <name>Zip</name>
    <message>
        <source>ZIP operation completed successfully.</source>
        <translation>Операция с ZIP выполнена успешно.</translation>
    </message>
    <message>
        <source>Failed to initialize or load zlib library.</source>
        <translation>Не удалось загрузить или инициализировать библиотеку zlib.</translation>
    </message>
    <message>
        <source>zlib library error.</source>
        <translation>Ошибка библиотеки zlib.</translation>
    </message>
    <message>
        <source>Unable to create or open file.</source>
        <translation>Не удалось создать или открыть файл.</translation>
    </message>
    <message>
        <source>No archive has been created yet.</source>
        <translation>Архив ещё не создан.</translation>
    </message>
    <message>
        <source>File or directory does not exist.</source>
        <translation>Файл или каталог не существует.</translation>
    </message>
    <message>
        <source>File read error.</source>
        <translation>Ошибка чтения файла.</translation>
    </message>
    <message>
        <source>File write error.</source>
        <translation>Ошибка записи файла.</translation>
    </message>
    <message>
        <source>File seek error.</source>
        <translation>Ошибка позиционирования в файле.</translation>
    </message>
    <message>
        <source>Unknown error.</source>
        <translation>Неизвестная ошибка.</translation>
    </message>
</context>
<context>
    <name>confirmDialog</name>
    <message>
        <source>Confirmation</source>
        <translation>Подтверждение</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Sample reader</source>
        <translation>Демонстрационное устройство</translation>
    </message>
    <message>
        <source>The sample reader could not be unpacked:
%1</source>
        <translation>Не удалось распаковать пример читалки:
%1</translation>
    </message>
    <message>
        <source>No application opens %1</source>
        <translation>Нет приложения, которое открывает %1</translation>
    </message>
    <message>
        <source>Can&apos;t open the window&apos;s module %1: %2</source>
        <translation>Не удалось открыть модуль окна %1: %2</translation>
    </message>
</context>
<context>
    <name>quirebay</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>S&amp;elect</source>
        <translation>В&amp;ыделить</translation>
    </message>
    <message>
        <source>&amp;UnSelect</source>
        <translation>&amp;Снять выделение</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <source>&amp;Configuration</source>
        <translation>&amp;Настройки</translation>
    </message>
    <message>
        <source>&amp;Configure...</source>
        <translation>&amp;Настроить...</translation>
    </message>
    <message>
        <source>&amp;Revert to default</source>
        <translation>&amp;Вернуть по умолчанию</translation>
    </message>
    <message>
        <source>&amp;Import configuration</source>
        <translation>&amp;Импорт настроек</translation>
    </message>
    <message>
        <source>&amp;Export configuration</source>
        <translation>&amp;Экспорт настроек</translation>
    </message>
    <message>
        <source>&amp;Actions</source>
        <translation>&amp;Действия</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;О программе</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>О &amp;Qt</translation>
    </message>
    <message>
        <source>Exit confirmation</source>
        <translation>Подтверждение выхода</translation>
    </message>
    <message>
        <source>Do you really want to quit the Quirebay ?</source>
        <translation>Вы действительно хотите выйти из Quirebay?</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Не найдено</translation>
    </message>
    <message>
        <source>Neither eBook nor SD-card found</source>
        <translation>Не найдены ни книга, ни SD-карта</translation>
    </message>
    <message>
        <source>Select configuration file for import</source>
        <translation>Выберите файл настроек для импорта</translation>
    </message>
    <message>
        <source>Configuration file (*.ini)</source>
        <translation>Файл настроек (*.ini)</translation>
    </message>
    <message>
        <source>Select configuration file for export</source>
        <translation>Выберите файл для экспорта настроек</translation>
    </message>
    <message>
        <source>umount complete</source>
        <translation>Отключение выполнено</translation>
    </message>
    <message>
        <source>eBook on %1 successfully unmounted.</source>
        <translation>Книга на %1 успешно отключена.</translation>
    </message>
    <message>
        <source>umount failure</source>
        <translation>Ошибка отключения</translation>
    </message>
    <message>
        <source>Can&apos;t umnount eBook on %1</source>
        <translation>Не удалось отключить книгу на %1</translation>
    </message>
    <message>
        <source>Copy and convert every FB2 file to EPUB</source>
        <translation>Копировать, преобразуя каждый файл FB2 в EPUB</translation>
    </message>
    <message>
        <source>Move item &amp;Up</source>
        <translation>Переместить &amp;вверх</translation>
    </message>
    <message>
        <source>Move item &amp;Down</source>
        <translation>Переместить в&amp;низ</translation>
    </message>
    <message>
        <source>Save &amp;Order</source>
        <translation>Сохранить &amp;порядок</translation>
    </message>
    <message>
        <source>Enumerate</source>
        <translation>Пронумеровать</translation>
    </message>
    <message>
        <source>Un enumerate</source>
        <translation>Убрать нумерацию</translation>
    </message>
    <message>
        <source>So&amp;rt</source>
        <translation>Сор&amp;тировать</translation>
    </message>
    <message>
        <source>Sort by &amp;XML</source>
        <translation>Сортировать по &amp;XML</translation>
    </message>
    <message>
        <source>Sort &amp;all collections</source>
        <translation>Сортировать вс&amp;е коллекции</translation>
    </message>
    <message>
        <source>Look for eBook or SD card</source>
        <translation>Искать книгу или SD-карту</translation>
    </message>
    <message>
        <source>&amp;Scan and create colections</source>
        <translation>Про&amp;смотреть и создать коллекции</translation>
    </message>
    <message>
        <source>U&amp;mount</source>
        <translation>&amp;Отключить</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Инструменты</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Выделить</translation>
    </message>
    <message>
        <source>Unselect</source>
        <translation>Снять выделение</translation>
    </message>
    <message>
        <source>Configure</source>
        <translation>Настроить</translation>
    </message>
    <message>
        <source>Move item up</source>
        <translation>Переместить вверх</translation>
    </message>
    <message>
        <source>Move item down</source>
        <translation>Переместить вниз</translation>
    </message>
    <message>
        <source>Save order</source>
        <translation>Сохранить порядок</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Сортировать</translation>
    </message>
    <message>
        <source>Sort by XML</source>
        <translation>Сортировать по XML</translation>
    </message>
    <message>
        <source>Sort all collections</source>
        <translation>Сортировать все коллекции</translation>
    </message>
    <message>
        <source>Some changes are exist. Do you
want to discard them and exit ?</source>
        <translation>Есть несохранённые изменения.
Отказаться от них и выйти?</translation>
    </message>
    <message>
        <source>New device confirmation</source>
        <translation>Подтверждение смены устройства</translation>
    </message>
    <message>
        <source>Some changes are exist. Do you
want to discard them and continue
to work with another device ?</source>
        <translation>Есть несохранённые изменения.
Отказаться от них и продолжить
работу с другим устройством?</translation>
    </message>
    <message>
        <source>&lt;h3&gt;&lt;center&gt;About Quirebay&lt;/center&gt;&lt;/h3&gt;&lt;p&gt;Quirebay is a simple file manager for Sony eBook Reader PRS505. It provides basic two-panel file manager functionality as well as some Sony eBook Reader specific functions, like collection management&lt;/p&gt;&lt;p&gt;Quirebay is aware about .lrf, .fb2 and .fb2.zip formats and shows author/title information for these types of files&lt;/p&gt;&lt;center&gt;Version: %1&lt;/center&gt;</source>
        <translation>&lt;h3&gt;&lt;center&gt;О программе Quirebay&lt;/center&gt;&lt;/h3&gt;&lt;p&gt;Quirebay — простой файловый менеджер для электронной книги Sony PRS505. Он умеет всё, что положено двухпанельному файловому менеджеру, а также то, что нужно именно книге Sony, например управлять коллекциями&lt;/p&gt;&lt;p&gt;Quirebay понимает форматы .lrf, .fb2 и .fb2.zip и показывает автора и название таких файлов&lt;/p&gt;&lt;center&gt;Версия: %1&lt;/center&gt;</translation>
    </message>
    <message>
        <source>Quirebay</source>
        <translation>Quirebay</translation>
    </message>
    <message>
        <source>no complete copy could be made in the temporary folder %1</source>
        <translation>не удалось создать полную копию во временной папке %1</translation>
    </message>
    <message>
        <source>Export configuration</source>
        <translation>Экспорт конфигурации</translation>
    </message>
    <message>
        <source>The configuration was not exported to %1:
%2</source>
        <translation>Конфигурация не экспортирована в %1:
%2</translation>
    </message>
    <message>
        <source>The system bus cannot be reached.</source>
        <translation>Системная шина недоступна.</translation>
    </message>
    <message>
        <source>The disk service (UDisks2) is not running.</source>
        <translation>Служба дисков (UDisks2) не запущена.</translation>
    </message>
    <message>
        <source>The disk service knows no volume mounted there.</source>
        <translation>Дисковой службе неизвестен том, смонтированный там.</translation>
    </message>
    <message>
        <source>It is on a fixed disk; fixed disks are never ejected.</source>
        <translation>Он находится на несъёмном диске; несъёмные диски никогда не извлекаются.</translation>
    </message>
    <message>
        <source>The volume is busy: a program still uses files on it.</source>
        <translation>Том занят: какая-то программа всё ещё использует файлы на нём.</translation>
    </message>
    <message>
        <source>The disk service refused to release it.</source>
        <translation>Дисковая служба отказалась его освободить.</translation>
    </message>
    <message>
        <source>The system did not answer in time.</source>
        <translation>Система не ответила вовремя.</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 уже существует.
Заменить его?</translation>
    </message>
    <message>
        <source>Revert to default</source>
        <translation>Вернуть по умолчанию</translation>
    </message>
    <message>
        <source>%1 setting(s) differ from their defaults and will be reset.
Window positions are kept.

Do you want to revert every setting to its default?</source>
        <translation>Параметров, отличных от значений по умолчанию: %1; они будут сброшены.
Положение окон сохранится.

Вернуть все параметры к значениям по умолчанию?</translation>
    </message>
    <message>
        <source>%1: unmounted.</source>
        <translation>%1: отмонтирован.</translation>
    </message>
    <message>
        <source>%1: still mounted. %2</source>
        <translation>%1: всё ещё смонтирован. %2</translation>
    </message>
    <message>
        <source>In use by: %1.</source>
        <translation>Используется программами: %1.</translation>
    </message>
    <message>
        <source>Eject reader</source>
        <translation>Извлечение ридера</translation>
    </message>
    <message>
        <source>No reader is mounted.</source>
        <translation>Ни один ридер не смонтирован.</translation>
    </message>
    <message>
        <source>The book order in %1 has changed. Save it before the reader is ejected?</source>
        <translation>Порядок книг в %1 изменён. Сохранить его перед извлечением ридера?</translation>
    </message>
    <message>
        <source>The reader is switched off and can be unplugged.</source>
        <translation>Ридер выключен, его можно отсоединить.</translation>
    </message>
    <message>
        <source>The reader can be unplugged.</source>
        <translation>Ридер можно отсоединить.</translation>
    </message>
    <message>
        <source>E&amp;ject reader</source>
        <translation>&amp;Извлечь ридер</translation>
    </message>
    <message>
        <source>&amp;Open the reader that arrived</source>
        <translation>&amp;Открыть подключённый ридер</translation>
    </message>
    <message>
        <source>&amp;Filter</source>
        <translation>&amp;Фильтр</translation>
    </message>
    <message>
        <source>Detai&amp;led listing</source>
        <translation>Подро&amp;бный список</translation>
    </message>
    <message>
        <source>&amp;Compare panels</source>
        <translation>Ср&amp;авнить панели</translation>
    </message>
    <message>
        <source>Compare panels with su&amp;bfolders</source>
        <translation>Сравнить панели с в&amp;ложенными папками</translation>
    </message>
</context>
</TS>
