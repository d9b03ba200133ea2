<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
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
</context>
</TS>
